#pragma once
// What the fuzz targets share: the headless application, a scratch folder for files, and a
// reader that takes numbers and texts off the input bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <QByteArray>
#include <QString>

#include "link/canmsg.h"

class QApplication;

namespace fuzz {

// A QApplication on the offscreen platform, made on first call.
QApplication& App();

// A path inside a folder that lives as long as the process.
QString ScratchPath(const char* fileName);

// Writes bytes into a file (replacing it).
void WriteFile(const QString& path, const QByteArray& bytes);

// Reads a whole file the code under test wrote; its absence is a broken invariant.
QByteArray ReadFile(const QString& path);

// An invariant of the code under test did not hold: report it and stop like a crash would.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::fuzz::Fail(#cond); \
    } while (0)

// Takes values off the front of the input; past its end every value is 0 and texts are empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : d_(data), n_(size) {}
    bool empty() const { return i_ >= n_; }
    size_t left() const { return n_ - i_; }
    uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= uint32_t(byte()) << (8 * k);
        return v;
    }
    // Up to maxLen bytes (the length taken from the input), as Latin-1 text.
    QString text(size_t maxLen = 64)
    {
        size_t len = byte();
        if (len > maxLen) len = maxLen;
        if (len > left()) len = left();
        QString s = QString::fromLatin1(reinterpret_cast<const char*>(d_ + i_), static_cast<qsizetype>(len));
        i_ += len;
        return s;
    }
    // The rest of the input as bytes.
    QByteArray rest()
    {
        QByteArray b(reinterpret_cast<const char*>(d_ + i_), static_cast<qsizetype>(n_ - i_));
        i_ = n_;
        return b;
    }
    // A frame: ID, MSGTYPE, LEN (any value up to 255) and 8 data bytes.
    CanMsg frame()
    {
        CanMsg m;
        m.ID = u32();
        m.MSGTYPE = byte();
        m.LEN = byte();
        for (uint8_t& b : m.DATA) b = byte();
        return m;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

} // namespace fuzz
