// The language text table TESKTEXT: every text a program shows, by task
// name, text kind, index and sub-index, in one physical table per language
// (TESKTEXT_<language>).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "MySQLDataBase.h"
#include "RowCodec.h"

enum : int16_t {
    TeskTextDialog = 1,  // iIndex dialog number, iSubIndex control id (0: the dialog's title)
    TeskTextMenu = 2,    // iIndex menu number, iSubIndex position code or command id
    TeskTextString = 3,  // iIndex string number, iSubIndex 0
};

#pragma pack(push, 1)
// Key 0: the first 15 bytes of the record.
struct TESKTEXT_KEY {
    char szTaskName[9];  // upper case, at most 8 characters
    int16_t iTextType;
    uint16_t iIndex;
    uint16_t iSubIndex;
};

struct TESKTEXT {
    char szTaskName[9];
    int16_t iTextType;
    uint16_t iIndex;
    uint16_t iSubIndex;
    char szText[255];  // at most 254 characters
    int16_t iLength;
};
#pragma pack(pop)

static_assert(sizeof(TESKTEXT_KEY) == 15);
static_assert(sizeof(TESKTEXT) == 272);
static_assert(offsetof(TESKTEXT, iTextType) == 9);
static_assert(offsetof(TESKTEXT, iIndex) == 11);
static_assert(offsetof(TESKTEXT, iSubIndex) == 13);
static_assert(offsetof(TESKTEXT, szText) == 15);
static_assert(offsetof(TESKTEXT, iLength) == 270);

// Table TESKTEXT. The language is read from the language file when the
// instance is made and kept for its life; the statements name the table
// passed in, "_" and the language. A language that is not letters and
// digits names no table: every get, insert and update then answers 1.
//
// Get on key 0 applies the one comparator to each of the four key columns;
// a get that finds no row and a read past the last kept row answer 9. The
// relative get only reads on in rows a get kept. Delete does nothing.
class CMySQLTESKTEXT : public CMySQLTableClass<CMySQLTESKTEXT> {
public:
    CMySQLTESKTEXT();
    ~CMySQLTESKTEXT() override;

    short Insert(const char* table, void* record) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    // The language of this instance, as read from the language file.
    const std::string& Language() const { return m_language; }
    static const zrtab::Layout& RowLayout();

    // ---- the language file ----
    // CurrentLanguage.dat names the current language: the name alone, no
    // line end. It lies in the installation folder ([Install] DefaultDir of
    // TESK.INI), or in the program folder when none is set; the main menu
    // writes it there and the text table reads it from there.
    static std::string LanguageFilePath();
    // Reads at most 49 characters; empty when the file is missing.
    static std::string ReadLanguageFile();
    // Writes the name; false when it is not a language name or the file
    // cannot be written (an existing file is then left as it was).
    static bool WriteLanguageFile(std::string_view language);
    // A language name: letters and digits only (ASCII), at most 49; the
    // empty name of a missing file is accepted too.
    static bool IsLanguageName(std::string_view language);

    static constexpr size_t kLanguageMax = 49;

private:
    // The language file's name as it stands now, for a new instance.
    static std::string CurrentLanguage();
    // "<table>_<language>", or empty when the language names no table.
    std::string PhysicalName(const char* table) const;
    // The first row kept under the key number into the record.
    short CopyFirst(short keyNo, void* record, short recordLen);

    std::string m_language;
    bool m_languageValid = false;
};
