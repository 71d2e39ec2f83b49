#pragma once
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "EOrientation.h"
#include "LxGeometry.h"
#include "LxMemDC.h"
#include "LxObject.h"
#include "LxTuple.h"

class LxCoordinateConverter;
class LxSliceLoc;
class TiXmlElement;

/// A mark the user placed on a slice, in world coordinates (millimetres and
/// t), so that it stays on the anatomy whatever the zoom, pan or rotation.
/// It records the slice it was made on (its SOP Instance UID) and that
/// slice's orientation. Shared by intrusive pointer.
///
/// Part and hit codes: 0 nothing, LX_ANN_POINT | n point n (from 1),
/// LX_ANN_WHOLE the whole shape.
///
/// Drawing may run on a render thread while the UI thread hit-tests the same
/// object; everything else belongs to the UI thread.
class LxAnnotation : public LxObject
{
public:
    enum Type
    {
        ANN_NONE = 0,
        ANN_TEXT = 1,
        ANN_DISTANCE = 2,
        ANN_ANGLE = 3,
        ANN_ARROW = 4
    };

    Type GetType() const { return m_type; }
    void SetSlice(const wchar_t* sliceId) { m_slice = sliceId != nullptr ? sliceId : L""; }
    const wxString& GetSlice() const { return m_slice; }
    EOrientation GetSliceOrientation() const { return m_orientation; }
    void SetSliceOrientation(EOrientation orientation) { m_orientation = orientation; }

    /// Prepares the measurement font; true when it exists. The pen and the
    /// font are also made on first use, so calling this is optional.
    static bool Initialize();
    /// Solid, 2 pixels wide, red.
    static const LxPen& GetMeasurePen();
    /// Red: the colour of labels.
    static LxColor GetMeasureTextColor();
    /// "Arial", 14 pixels, thin.
    static const LxFont& GetMeasureFont();

    /// The direction of a window vector (y down) in [0, 2π); 0 for a null vector.
    static double GetVectorAngle(double x, double y);

    /// Draws in window coordinates (points rounded half up); `part` shows
    /// those points displaced by (dx, dy): LX_ANN_WHOLE all, LX_ANN_POINT | n
    /// point n. Nothing for a null surface.
    virtual void Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const = 0;
    /// Every point lies on the converter's plane.
    virtual bool IsOnPlane(const LxCoordinateConverter& conv) const = 0;
    /// Every point lies on the location's slice.
    virtual bool IsOnSlice(const LxSliceLoc& loc) const = 0;
    /// The hit code of a window point: a point within the tolerance, else the
    /// whole shape within it, else 0.
    virtual int QualifyPnt(const LxPoint& wnd, const LxCoordinateConverter& conv) const = 0;
    /// Adds the world delta to every point (LX_ANN_WHOLE) or to point n
    /// (LX_ANN_POINT | n); other codes change nothing.
    virtual void Move(const LxTuple4D<double>& delta, int part) = 0;
    /// A new element "Annotation" with "type", "slice" and "slice_type"; each
    /// kind adds its own attributes after them.
    virtual std::unique_ptr<TiXmlElement> ToXML() const;
    /// Reads "slice" and "slice_type" (1 when absent); false for null or
    /// without "slice". Kinds read their own part only after this succeeded.
    virtual bool FromXML(const TiXmlElement* element);
    /// The point survives world → slice → world within 0.001 mm in x, y and z.
    virtual bool IsPointOnPlane(const LxTuple4D<double>& world, const LxCoordinateConverter& conv) const;

    virtual boost::intrusive_ptr<LxObject> CreateAnother() const = 0;
    virtual const wchar_t* GetNameOfClass() const = 0;
    /// A new annotation of the same kind with the same slice, orientation,
    /// points and text, sharing nothing with this one: a copy that another
    /// thread may read while the UI thread edits the original.
    virtual boost::intrusive_ptr<LxAnnotation> Clone() const = 0;

protected:
    explicit LxAnnotation(Type type) : m_type(type) {}
    LxAnnotation(const LxAnnotation& other) = default;
    LxAnnotation& operator=(const LxAnnotation& other) = default;
    ~LxAnnotation() override = default;

private:
    Type m_type;
    wxString m_slice;
    EOrientation m_orientation = XZ;
};

/// A point of an annotation.
constexpr int LX_ANN_POINT = 0x100;
/// The whole annotation.
constexpr int LX_ANN_WHOLE = 0x200;
/// A window point at most this many pixels away hits.
constexpr double LX_ANN_HIT_TOLERANCE = 3.0;

/// x, y, z and t, each as "%12.5e" in the "C" form, joined by ",".
wxString AnnPointToString(const LxTuple4D<double>& point);
/// Reads tokens separated by any run of blanks, commas, semicolons and
/// vertical bars into x, y, z, t ("C" form, with or without exponent);
/// true only for exactly four. Components are stored as they are read.
bool AnnPointFromString(const wxString& text, LxTuple4D<double>& point);
/// Distance from p to the segment a–b (window pixels); to b for a segment
/// shorter than 1e-5.
double DistanceToSegment(const LxTuple2D<double>& a, const LxTuple2D<double>& p, const LxTuple2D<double>& b);
