// Request documents and reply parsing.
#pragma once

#include <cstdint>
#include <string>

#include "UnitLink/Commands.h"

namespace Transform {

class ObjectTransform {
public:
    // New zero-terminated document (release with delete[]), or nullptr when
    // the type has no document.
    char* BuildRequest(ulk::ICommand* command, int32_t type);
};

// Narrow text written into a request attribute or element: XML-escaped.
std::string XmlEscape(const std::string& text);
// Wide text to the narrow character set (characters above 255 become '?').
std::string NarrowOf(const char16_t* text, size_t maxChars);

// First-line check of a reply file: true when its first line carries
// error="0". code receives the number after error=" (-1 when none).
bool FirstLineOk(const std::string& path, int32_t* code = nullptr);

// Reverse of the reply escape words on one text.
std::string UnescapeWords(const std::string& text);
// UTF-8 text to the ANSI code page (Windows-1252); bytes that are not valid
// UTF-8 are kept as they are.
std::string Utf8ToAnsi(const std::string& text);

class XmlTransform {
public:
    static XmlTransform* Instance();
    // Terminates the XML library; the next Instance() sets it up again.
    static void Release();

    void ParseReply(void* response, int32_t type, int32_t kind);
    void ParseDeviceAlarmsReply(void* response, int32_t type);
    void ParseAlarmsOrUnitsReply(void* response, int32_t mode);
    void ParseScheduleReply(void* response, int32_t mode);
    void ParseIOReply(void* response, int32_t type, int32_t kind);
    void ParseMonitorReply(void* response, int32_t type, int32_t kind);
    void ParseDigiOpReply(void* response, int32_t mode);
    void ParseMetersReply(void* response, int32_t mode, int32_t kind);
    // A document that a unit pushed, parsed from memory into a freshly
    // constructed record; false when the XML reader rejected it.
    bool ParsePushedAlarm(const char* document, ulk::AlarmDetailResponse& record);

    // The reply modes a document switched on, by their action names
    // (diagnostics and tests); empty when it could not be parsed.
    static std::string ModesOf(const std::string& path);
};

}  // namespace Transform
