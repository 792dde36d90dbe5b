#pragma once

#include <gtest/gtest.h>

#include <string>

#include "UnitLink/Transport.h"
#include "zrtest/session_fixture.h"

// A program folder whose TESK.INI sends the reply files into it.
class UnitLinkTest : public zrtest::SessionTest {
protected:
    void SetUp() override;
    // The reply file of that name that this thread's exchanges use.
    std::string ReplyFile(const std::string& name) const { return Transport::ReplyFilePath(name.c_str()); }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& text) const;
    std::string ReadReply(const std::string& name) const { return ReadPath(ReplyFile(name)); }
    void WriteReply(const std::string& name, const std::string& text) const;
    static std::string ReadPath(const std::string& path);
    void WriteIni(const std::string& extra) const;
};

#include <algorithm>
#include <cstring>

#include "UnitLink/Commands.h"
// Destroys a response that Execute returned for a command of this type.
void DestroyResponse(int type, void* response);

// A text into a fixed field of a command, cut to the field.
template <size_t N>
void Set(char (&dst)[N], const char* s) {
    size_t n = std::min(std::strlen(s), N - 1);
    std::memcpy(dst, s, n);
    dst[n] = 0;
}
template <size_t N>
void SetW(char16_t (&dst)[N], const char* s) {
    size_t i = 0;
    for (; s[i] && i < N - 1; ++i) dst[i] = static_cast<unsigned char>(s[i]);
    dst[i] = 0;
}

// Nothing listens there: an exchange fails at once, without retries.
inline char kUnreachable[] = "127.0.0.1:1";
