// Request documents and reply parsing.
#pragma once

#include <cstdint>
#include <list>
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

// When text begins with the first four characters of reference and holds a
// ':', text becomes the part after its first ':' up to the next one (or the
// end); tells whether it did.
bool StripNamePrefix(std::string& text, const std::string& reference);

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

    // The routines below that answer true read the reply whole and copied
    // it; false leaves the response as it was (with the marks the value
    // write and the monitor writes set for a refused reply).
    bool ParseReply(void* response, int32_t type, int32_t kind);
    void ParseDeviceAlarmsReply(void* response, int32_t type);
    void ParseAlarmsOrUnitsReply(void* response, int32_t mode);
    bool ParseScheduleReply(void* response, int32_t mode);
    // Single-point reads (types 19 to 22) given the points asked for answer
    // one value per point, in their order, matched by the point each reply
    // element names; without them one value per reply element.
    bool ParseIOReply(void* response, int32_t type, int32_t kind, const std::list<IOPoint>* points = nullptr);
    // Set inhibit and set monitor point: also true for a reply refused on its
    // first line (the refusal is marked in the response); false when the
    // reply could not be read or answers another command.
    bool ParseMonitorReply(void* response, int32_t type, int32_t kind);
    void ParseDigiOpReply(void* response, int32_t mode);
    void ParseMetersReply(void* response, int32_t mode, int32_t kind);
    // A document that a unit pushed, parsed from memory into a freshly
    // constructed record; false when the XML reader rejected it.
    bool ParsePushedAlarm(const char* document, ulk::AlarmDetailResponse& record);
    // The two readers ParsePushedAlarm chooses between, each on its own (for
    // checks that they read a document alike): the quick one takes only the
    // plain documents units send, *taken false for any other (the answer is
    // then false and the record untouched); the XML library takes every one.
    bool ParsePushedAlarmQuickly(const char* document, ulk::AlarmDetailResponse& record, bool* taken);
    bool ParsePushedAlarmByLibrary(const char* document, ulk::AlarmDetailResponse& record);

    // The reply modes a document switched on, by their action names
    // (diagnostics and tests); empty when it could not be parsed.
    static std::string ModesOf(const std::string& path);
};

}  // namespace Transform
