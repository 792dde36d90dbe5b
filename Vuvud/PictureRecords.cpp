#include "PictureRecords.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "Helpers.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCObj.h"

namespace {

const char kMimic[] = "MIMICOBJ";
const char kZrcObj[] = "ZRCOBJ";

// A single-row read that found nothing answers 4.
short NotFound(short status) { return status == 9 ? 4 : status; }

// Shows what is neither success, "not found" nor "end".
short Checked(const char* table, short status) {
    if (status != 0 && status != 4 && status != 9) SHOW_DB_ERROR(table, status);
    return status;
}

DbExRequest Tail(const char* table, const std::string& tail) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", tail.c_str());
    r.iSqlMode = 1;
    return r;
}

// The domain and subnet of an IP unit travel in the reserved bytes.
void CarryNetwork(MIMICOBJ& row) {
    if (row.byRecType != 1) return;
    if ((row.byReserved1 == 37 || row.byReserved1 == 36) && !row.moad.szApplTitle[0] && row.byReserved4 > 0 &&
        row.byReserved4 < sizeof row.moad.szApplTitle)
        std::memset(row.moad.szApplTitle, ' ', row.byReserved4);
    // Field-bus rows keep no title made only of blanks.
    if (row.byReserved1 != 37 && row.byReserved1 != 36 &&
        std::strspn(row.moad.szApplTitle, " ") == strnlen(row.moad.szApplTitle, sizeof row.moad.szApplTitle))
        std::memset(row.moad.szApplTitle, 0, sizeof row.moad.szApplTitle);
    row.moad.apk.byUnused[0] = row.byReserved2;
    row.moad.apk.byUnused[1] = row.byReserved3;
}

// A text for SQL text of our own: apostrophes become grave accents as the
// table layer stores them, and the rest is escaped.
std::string SqlName(const char* text) {
    char buf[64] = {};
    std::snprintf(buf, sizeof buf, "%s", text);
    ReplaceCharacter(kMimic, buf, 0, 39, 96);
    return zrsql::EscapeText(buf);
}

}  // namespace

void ObjectKey(uint16_t pictureId, const APPLKEY* key, unsigned char out[48]) {
    std::memset(out, 0, 48);
    std::memcpy(out, &pictureId, 2);
    out[2] = 1;
    if (key) std::memcpy(out + 3, key, sizeof(APPLKEY));
}

bool SameObject(const APPLKEY& a, const APPLKEY& b) {
    return std::strncmp(a.szSysAdr, b.szSysAdr, sizeof a.szSysAdr) == 0 &&
           std::strncmp(a.szZRCId, b.szZRCId, sizeof a.szZRCId) == 0 &&
           std::strncmp(a.szZrcAppl, b.szZrcAppl, sizeof a.szZrcAppl) == 0 && a.wVuvudX == b.wVuvudX &&
           a.wVuvudY == b.wVuvudY;
}

short ReadObjectRows(uint16_t pictureId, std::vector<MIMICOBJ>& rows) {
    rows.clear();
    unsigned char key[48];
    ObjectKey(pictureId, nullptr, key);
    MIMICOBJ row{};
    short st = DbGet(kMimic, 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0);
    while (st == 0 && row.wVuvudObjectId == pictureId) {
        CarryNetwork(row);
        if (row.byRecType == 1) rows.push_back(row);
        st = DbRelGet(kMimic, 0, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    if (st == 4 || st == 9 || st == 0) return 0;
    return Checked(kMimic, st);
}

short ReadPicture(uint16_t pictureId, MIMICOBJ& head, std::vector<MIMICOBJ>& rows) {
    short st = ReadHead(pictureId, head);
    if (st != 0) return st;
    return ReadObjectRows(pictureId, rows);
}

short ListPictures(std::vector<MIMICOBJ>& heads) {
    heads.clear();
    unsigned char key[48] = {};
    MIMICOBJ row{};
    short st = DbGet(kMimic, 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0);
    while (st == 0) {
        if (row.byRecType == 0) heads.push_back(row);
        uint16_t next = static_cast<uint16_t>(row.wVuvudObjectId + 1);
        std::memset(key, 0, sizeof key);
        std::memcpy(key, &next, 2);
        key[2] = row.byRecType;
        st = DbGet(kMimic, 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0);
    }
    return st == 9 || st == 4 ? 0 : Checked(kMimic, st);
}

short ReadHead(uint16_t pictureId, MIMICOBJ& head) {
    char tail[96];
    std::snprintf(tail, sizeof tail, " WHERE wVuvudObjectId = %d AND byRecType = 0 ", pictureId);
    DbExRequest r = Tail(kMimic, tail);
    unsigned char key[48] = {};
    head = MIMICOBJ{};
    return Checked(kMimic, NotFound(DbGetEx(kMimic, 0, key, sizeof key, &head, sizeof head, DbOpGetGreaterOrEqual, 0, 0, &r)));
}

short FindPictureByName(const char* name, uint8_t family, MIMICOBJ& head) {
    std::string tail = " WHERE byRecType = 0 AND mobd_szVuvudName = '" + SqlName(name) +
                       "' AND byReserved1 = " + std::to_string(family);
    DbExRequest r = Tail(kMimic, tail);
    unsigned char key[48] = {};
    head = MIMICOBJ{};
    return Checked(kMimic, NotFound(DbGetEx(kMimic, 0, key, sizeof key, &head, sizeof head, DbOpGetEqual, 0, 0, &r)));
}

short FindSamePicture(const MIMICOBJ& like, MIMICOBJ& head) {
    auto field = [](const char* text, size_t width) { return SqlName(std::string(text, strnlen(text, width)).c_str()); };
    const MimicHead& m = like.mobd;
    const std::string tail = " where byRecType =0 and mobd_szVuvudName='" + field(m.szVuvudName, sizeof m.szVuvudName) +
                             "' and mobd_szVuvudTitle='" + field(m.szVuvudTitle, sizeof m.szVuvudTitle) +
                             "' and mobd_wObjVerNo=" + std::to_string(m.wObjVerNo) + " and mobd_szPictFileName ='" +
                             field(m.szPictFileName, sizeof m.szPictFileName) + "' ";
    DbExRequest r = Tail(kMimic, tail);
    unsigned char key[48] = {};
    head = MIMICOBJ{};
    return Checked(kMimic, NotFound(DbGetEx(kMimic, 0, key, sizeof key, &head, sizeof head, DbOpGetEqual, 0, 0, &r)));
}

int PictureFamily(uint16_t pictureId) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " WHERE wVuvudObjectId = %ld", static_cast<long>(pictureId));
    DbExRequest r = Tail(kMimic, tail);
    unsigned char key[48] = {};
    MIMICOBJ row{};
    short st = Checked(kMimic, NotFound(DbGetEx(kMimic, 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0, &r)));
    return st == 0 ? row.byReserved1 : -1;
}

short FirstObjectRow(uint16_t pictureId, MIMICOBJ& row) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " where wVuvudObjectId = %d AND byRecType >0", pictureId);
    DbExRequest r = Tail(kMimic, tail);
    unsigned char key[6] = {};
    row = MIMICOBJ{};
    short st = Checked(kMimic, NotFound(DbGetEx(kMimic, 1, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0, &r)));
    if (st == 0) CarryNetwork(row);
    return st;
}

short ReadObjectRow(uint16_t pictureId, const APPLKEY& apk, MIMICOBJ& row) {
    unsigned char key[48];
    ObjectKey(pictureId, &apk, key);
    row = MIMICOBJ{};
    short st = Checked(kMimic, NotFound(DbGet(kMimic, 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0)));
    if (st == 0) CarryNetwork(row);
    return st;
}

short UpdateObjectRow(MIMICOBJ& row) {
    return Checked(kMimic, DbUpdate(kMimic, 0, &row, sizeof row, 0));
}

short DeleteObjectRow(uint16_t pictureId, const APPLKEY& apk) {
    MIMICOBJ row{};
    short st = ReadObjectRow(pictureId, apk, row);
    if (st != 0) return st;
    return Checked(kMimic, DbDelete(kMimic, 0, 0));
}

short InsertRow(MIMICOBJ& row) {
    if (row.byRecType == 1 && row.byReserved1 == kFamilySystemManager) {
        row.byReserved2 = row.moad.apk.byUnused[0];
        row.byReserved3 = row.moad.apk.byUnused[1];
    }
    return Checked(kMimic, DbInsert(kMimic, 0, &row, sizeof row, 0));
}

uint16_t NewPictureId(const std::vector<uint16_t>& used) {
    std::set<uint16_t> taken(used.begin(), used.end());
    for (uint16_t id = 1; id <= kLastPictureId; ++id)
        if (!taken.count(id)) return id;
    return 0;
}

std::string ForbiddenNameCharacters() {
    char list[256] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", list, sizeof list, GetINIFullPath("DATABASE.INI"));
    return list;
}

bool CheckPictureName(const char* name) {
    std::string list = ForbiddenNameCharacters();
    bool bad = false;
    for (size_t i = 0; i < list.size() && !bad; ++i)
        if (list[i] != ',' && std::strchr(name, list[i])) bad = true;
    if (!bad) return true;
    std::string text = VuvudText(5028) + list;
    MessageBox(nullptr, text.c_str(), VuvudText(5009).c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

short ReadZrcTypes(uint8_t family, std::vector<ZrcType>& types) {
    types.clear();
    std::string tail = std::string(" WHERE szZRCId ") + (family == kFamilyFieldbus ? "LIKE" : "NOT LIKE") +
                       " '%.%' AND szZrcAppl >= '' Group by szZRCId, szZrcAppl ORDER BY szZRCId ASC, szZrcAppl ASC";
    DbExRequest r = Tail(kZrcObj, tail);
    unsigned char key[31] = {};
    ZRCOBJ row{};
    short st = DbGetEx(kZrcObj, 0, key, sizeof key, &row, sizeof row, DbOpKeyOnly + DbOpGetGreaterOrEqual, 0, 0, &r);
    while (st == 0) {
        ZrcType t;
        t.id.assign(reinterpret_cast<char*>(key), strnlen(reinterpret_cast<char*>(key), 14));
        t.appl.assign(reinterpret_cast<char*>(key) + 14, strnlen(reinterpret_cast<char*>(key) + 14, 17));
        // The neighbour reads go on past the family's condition.
        if ((t.id.find('.') != std::string::npos) == (family == kFamilyFieldbus)) types.push_back(t);
        st = DbGet(kZrcObj, 0, key, sizeof key, &row, sizeof row, DbOpKeyOnly + DbOpGetGreater, 0, 0);
    }
    return st == 9 || st == 4 ? 0 : Checked(kZrcObj, st);
}

short ReadObjectViews(const char* zrcId, const char* appl, std::vector<ZRCOBJ>& views) {
    views.clear();
    std::string tail = " WHERE szZRCId = '" + SqlName(zrcId) + "' AND szZrcAppl = '" + SqlName(appl) +
                       "' ORDER BY byViewIdx, byBlockType, byBlockNo, byParNo";
    DbExRequest r = Tail(kZrcObj, tail);
    unsigned char key[35] = {};
    ZRCOBJ row{};
    short st = DbGetEx(kZrcObj, 1, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0, &r);
    while (st == 0) {
        views.push_back(row);
        st = DbRelGet(kZrcObj, 1, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    return st == 9 || st == 4 || st == 1 ? 0 : Checked(kZrcObj, st);
}

int PlacePictureObjects(uint16_t pictureId, CZrcObject& picture) {
    std::vector<MIMICOBJ> rows;
    if (ReadObjectRows(pictureId, rows) != 0) return -1;
    int placed = 0;
    for (MIMICOBJ& row : rows) {
        APPLKEY& key = row.moad.apk;
        if (picture.CreateZrcObj(&key) != 0) continue;
        picture.SetParmCoordTitle(&key, row.moad.szApplTitle);
        if (row.moad.byObjectRefType == 0) picture.SetVuvudRef(&key, row.moad.u.wVuvudObjectId, "");
        std::vector<ZRCOBJ> views;
        const std::string id(key.szZRCId, strnlen(key.szZRCId, sizeof key.szZRCId));
        const std::string appl(key.szZrcAppl, strnlen(key.szZrcAppl, sizeof key.szZrcAppl));
        if (ReadObjectViews(id.c_str(), appl.c_str(), views) != 0) return -1;
        for (ZRCOBJ& v : views) picture.AddNewView(&v, &key, 1, 1);
        if (views.empty()) picture.SetParmCoordFlags(&key, ZRCOBJ_NOVIEWS);
        ++placed;
    }
    return placed;
}
