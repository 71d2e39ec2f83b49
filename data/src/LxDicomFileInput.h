#pragma once
#include <memory>
#include <string>

#include <wx/string.h>

#include "DcmtkIncludes.h"

#include <dcmtk/dcmdata/dcistrma.h>

class ILxOperationCanceller;

/// DCMTK's input stream over a descriptor of an opened regular file, from
/// `offset` on. The file is read as it was opened, never again by its name,
/// so nothing put in its place later (a named pipe, which would hold the
/// reading thread) is read instead. A value that DCMTK leaves in the file
/// until first used is read through a factory that opens the path again with
/// LxFileTools::OpenForReading: a pipe or a device there is refused, not read.
/// While `canceller` asks to stop, the stream finds its end at once. One
/// thread at a time, as every DCMTK stream.
class LxDicomFileInput : public DcmInputStream
{
public:
    /// Reads `fd`, which it owns from now on; `path` names the file for the
    /// values read later.
    LxDicomFileInput(int fd, const wxString& path, offile_off_t offset = 0,
                     ILxOperationCanceller* canceller = nullptr);
    /// Opens `path` with LxFileTools::OpenForReading; when that refuses the
    /// path, the stream's status is bad and `reason`, when given, says why.
    explicit LxDicomFileInput(const wxString& path, offile_off_t offset = 0, wxString* reason = nullptr);
    ~LxDicomFileInput() override;
    LxDicomFileInput(const LxDicomFileInput&) = delete;
    LxDicomFileInput& operator=(const LxDicomFileInput&) = delete;

    OFBool good() const override;
    OFCondition status() const override;
    OFBool eos() override;
    offile_off_t avail() override;
    offile_off_t read(void* buffer, offile_off_t length) override;
    offile_off_t skip(offile_off_t length) override;
    /// Null once a compression filter is installed: an inflated value cannot be found again by its offset.
    DcmInputStreamFactory* newFactory() const override;

private:
    class Producer;
    class Factory;

    /// Takes `producer`, which the base class reads through.
    LxDicomFileInput(Producer* producer, const wxString& path, offile_off_t offset,
                     ILxOperationCanceller* canceller);
    bool _Cancelled();

    std::unique_ptr<Producer> m_producer;
    wxString m_path;
    offile_off_t m_offset;
    ILxOperationCanceller* m_canceller;
    bool m_cancelled = false;
};
