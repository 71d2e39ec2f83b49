/*
 * Gives DCMTK an input stream that reads an owned descriptor with pread and checks for
 * cancellation before each base-class call. Each constructor builds a Producer, either from a
 * given descriptor or by opening the path. The base class reads through it, and m_producer owns
 * it. For values DCMTK reads later, newFactory records the path and the current file offset, and
 * Factory opens a fresh stream there.
 */
#include "LxDicomFileInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ILxOperationCanceller.h"
#include "LxFileTools.h"

/// The bytes of an opened file, read at a position of its own (pread), so
/// that no other reader of the descriptor moves it.
class LxDicomFileInput::Producer : public DcmProducer
{
public:
    /// Owns `fd`; -1 gives a producer with `failure` as its status.
    Producer(int fd, offile_off_t offset, const OFCondition& failure = EC_InvalidStream)
        : m_fd(fd), m_position(offset)
    {
        struct stat st{};
        // With a bad descriptor or a failed fstat the status is bad and the size stays 0, so eos
        // is true and avail is 0 from the start.
        if (fd < 0 || fstat(fd, &st) != 0)
            m_status = failure;
        else
            m_size = offile_off_t(st.st_size);
    }
    ~Producer() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    OFBool good() const override { return m_status.good(); }
    OFCondition status() const override { return m_status; }
    OFBool eos() override { return m_fd < 0 || m_position >= m_size; }
    offile_off_t avail() override { return m_status.good() && m_position < m_size ? m_size - m_position : 0; }
    offile_off_t read(void* buffer, offile_off_t length) override
    {
        // avail is 0 once the status is bad, so a failed producer reads nothing and never reaches
        // pread.
        length = std::min(length, avail());
        if (buffer == nullptr || length <= 0)
            return 0;
        for (;;)
        {
            const ssize_t done = pread(m_fd, buffer, size_t(length), off_t(m_position));
            // A read interrupted by a signal is retried, not reported as an error.
            if (done < 0 && errno == EINTR)
                continue;
            // A return of 0 means the file shrank after it was opened. For example, with size 1000
            // at position 600 and a file now 600 bytes long, m_size becomes 600, so avail is 0 and
            // eos holds from then on.
            if (done < 0)
                m_status = makeOFCondition(OFM_dcmdata, 18, OF_error, "the file cannot be read");
            else if (done == 0)
                m_size = m_position; // cut short since it was opened
            else
                m_position += done;
            return done > 0 ? offile_off_t(done) : 0;
        }
    }
    offile_off_t skip(offile_off_t length) override
    {
        length = std::min(length, avail());
        // Skipping only moves the position, without a system call; the clamp to avail stops it at
        // the size.
        m_position += std::max<offile_off_t>(length, 0);
        return std::max<offile_off_t>(length, 0);
    }
    void putback(offile_off_t count) override
    {
        if (!m_status.good() || count <= 0)
            return;
        // Only bytes already passed can be put back; asking for more than the position makes the
        // status EC_PutbackFailed.
        if (count <= m_position)
            m_position -= count;
        else
            m_status = EC_PutbackFailed;
    }

private:
    int m_fd;
    offile_off_t m_position;
    offile_off_t m_size = 0;
    OFCondition m_status = EC_Normal;
};

/// Opens the file again for a value that DCMTK reads when first used.
class LxDicomFileInput::Factory : public DcmInputStreamFactory
{
public:
    Factory(const wxString& path, offile_off_t offset) : m_path(path), m_offset(offset) {}
    // Each call opens the path again; when OpenForReading refuses it, the new stream's status is
    // bad.
    DcmInputStream* create() const override { return new LxDicomFileInput(m_path, m_offset); }
    DcmInputStreamFactory* clone() const override { return new Factory(m_path, m_offset); }
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    wxString m_path;
    offile_off_t m_offset;
};

namespace
{
// `reason` is assigned even when the open succeeds, and the failure condition carries the
// refusal's text.
int OpenOrFail(const wxString& path, wxString* reason, OFCondition& failure)
{
    wxString why;
    const int fd = LxFileTools::OpenForReading(path, &why);
    if (fd < 0)
        failure = makeOFCondition(OFM_dcmdata, 18, OF_error, why.utf8_string().c_str());
    if (reason != nullptr)
        *reason = why;
    return fd;
}
} // namespace

LxDicomFileInput::LxDicomFileInput(Producer* producer, const wxString& path, offile_off_t offset,
                                   ILxOperationCanceller* canceller)
    : DcmInputStream(producer), m_producer(producer), m_path(path), m_offset(offset), m_canceller(canceller)
{
}

LxDicomFileInput::LxDicomFileInput(int fd, const wxString& path, offile_off_t offset,
                                   ILxOperationCanceller* canceller)
    : LxDicomFileInput(new Producer(fd, offset), path, offset, canceller)
{
}

LxDicomFileInput::LxDicomFileInput(const wxString& path, offile_off_t offset, wxString* reason)
    : LxDicomFileInput(
          [&] {
              // The descriptor has to be opened before delegating, since the delegated constructor
              // takes a ready Producer; a refused path gives a Producer whose status is `failure`.
              OFCondition failure = EC_InvalidStream;
              const int fd = OpenOrFail(path, reason, failure);
              return new Producer(fd, offset, failure);
          }(),
          path, offset, nullptr)
{
}

LxDicomFileInput::~LxDicomFileInput() = default;

bool LxDicomFileInput::_Cancelled()
{
    // Cancellation is sticky: once seen, every later call ends the stream, and the const good and
    // status see it only after one of these calls has set it.
    if (!m_cancelled && m_canceller != nullptr && m_canceller->WasOperationCancelled())
        m_cancelled = true;
    return m_cancelled;
}

OFBool LxDicomFileInput::good() const
{
    return !m_cancelled && DcmInputStream::good();
}

OFCondition LxDicomFileInput::status() const
{
    return m_cancelled ? EC_StreamNotifyClient : DcmInputStream::status();
}

OFBool LxDicomFileInput::eos()
{
    return _Cancelled() || DcmInputStream::eos();
}

offile_off_t LxDicomFileInput::avail()
{
    return _Cancelled() ? 0 : DcmInputStream::avail();
}

offile_off_t LxDicomFileInput::read(void* buffer, offile_off_t length)
{
    return _Cancelled() ? 0 : DcmInputStream::read(buffer, length);
}

offile_off_t LxDicomFileInput::skip(offile_off_t length)
{
    return _Cancelled() ? 0 : DcmInputStream::skip(length);
}

DcmInputStreamFactory* LxDicomFileInput::newFactory() const
{
    // After a compression filter is installed, the current producer is no longer ours. Otherwise
    // tell counts bytes taken from `offset`: a stream opened at 128 that is at tell 300 gives a
    // factory for offset 428.
    if (currentProducer() != m_producer.get())
        return nullptr;
    return new Factory(m_path, m_offset + tell());
}
