#include "ArchiveExport.h"

#include <cstdio>
#include <cstring>

#include "Crush32.h"
#include "Helpers.h"
#include "PictureRecords.h"
#include "ZR32.h"

namespace {

const char kZrcWork[] = "_ZRCOBJ_";
const char kMimicWork[] = "_MIMICOBJ_";

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The request of a staging insert: the work table and the export name.
DbExRequest StagingRequest(const char* table, const std::string& name) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", vuarc::StoredName(name).c_str());
    r.iSqlMode = 1;
    return r;
}

// A whole statement for the table (flag 0, the statement 1024 bytes into the tail).
short RunStatement(const char* table, const std::string& statement) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    std::snprintf(r.szSqlTail + 1024, sizeof r.szSqlTail - 1024, "%s", statement.c_str());
    r.iSqlMode = 0;
    unsigned char key[48] = {};
    return DbGetEx(table, 0, key, sizeof key, nullptr, 0, 0, 0, 0, &r);
}

std::vector<std::string> ApplicationsOf(const std::string& type) {
    std::vector<std::string> out;
    for (uint8_t family : {kFamilyFieldbus, kFamilySystemManager}) {
        std::vector<ZrcType> types;
        ReadZrcTypes(family, types);
        for (const ZrcType& t : types)
            if (t.id == type) out.push_back(t.appl);
    }
    return out;
}

}  // namespace

CArchiveExporter::CArchiveExporter(std::string name, int options)
    : m_name(std::move(name)),
      m_options(options),
      m_symbolDir(vuarc::Setting("Install", "ZRSYMBOLDIR")),
      m_applDir(vuarc::Setting("Install", "ZRApplPicDir")),
      m_pictureDir(vuarc::Setting("Install", "ZRPICTUREDir")) {}

bool CArchiveExporter::Begin() {
    m_stagedAppls.clear();
    m_stagedPictures.clear();
    const bool ok = m_work.Prepare(false);
    vuarc::EmptyWorkTables();
    return ok;
}

int CArchiveExporter::ApplicationCount(const std::string& type) { return static_cast<int>(ApplicationsOf(type).size()); }

void CArchiveExporter::CopyIn(const std::string& from, const std::string& folder, const std::string& name) {
    // Names become member names of the archive: plain file names only.
    if (!CrushMemberNameIsFlat(name.c_str())) return;
    vuarc::CopyArchiveFile(from, m_work.Sub(folder.c_str()) + "\\" + name, false);
}

void CArchiveExporter::StageApplication(const std::string& type, const std::string& appl) {
    vuarc::ShowStatus(300);
    if (!appl.empty()) {
        StageOneApplication(type, appl);
        return;
    }
    for (const std::string& a : ApplicationsOf(type)) StageOneApplication(type, a);
}

void CArchiveExporter::StageOneApplication(const std::string& type, const std::string& appl) {
    PumpMessages();
    vuarc::ProgressStep();
    vuarc::ShowItem(type + " - " + appl);
    std::vector<ZRCOBJ> rows;
    if (ReadObjectViews(type.c_str(), appl.c_str(), rows) != 0 || rows.empty()) return;
    const bool standard = rows.front().u.szApplBkGnd[0] == 0;
    const bool wanted = ((m_options & kExportStandard) && standard) ||
                        ((m_options & kExportApplication) && !standard) || (m_options & kExportPictures);
    if (!wanted) return;
    // An application goes into the archive once.
    if (!m_stagedAppls.insert({type, appl}).second) return;
    DbExRequest req = StagingRequest(kZrcWork, m_name);
    for (ZRCOBJ& row : rows) {
        DbInsertEx(kZrcWork, 0, &row, sizeof row, 0, &req);
        if (row.byViewType == 0) {
            for (const ZrcSymbol& s : row.u.aSymbols) {
                const std::string sym = Field(s.szName, sizeof s.szName);
                if (!sym.empty()) CopyIn(m_symbolDir + sym + ".ico", vuarc::kSymbol, sym + ".ico");
            }
        } else if (row.byViewType == 3) {
            const std::string pic = Field(row.u.szApplBkGnd, sizeof row.u.szApplBkGnd);
            if (!pic.empty()) CopyIn(m_applDir + pic, vuarc::kAppl, pic + "+");
        }
    }
}

short CArchiveExporter::StagePicture(uint16_t id) {
    std::set<uint16_t> linked;
    const short st = StageOnePicture(id, linked);
    if (st != 0) return st;
    // Links are followed to any depth; every picture is staged once.
    while (!linked.empty()) {
        const uint16_t next = *linked.begin();
        linked.erase(linked.begin());
        if (!m_stagedPictures.count(next)) StageOnePicture(next, linked);
    }
    return 0;
}

short CArchiveExporter::StageOnePicture(uint16_t id, std::set<uint16_t>& linked) {
    m_stagedPictures.insert(id);
    char tail[64];
    std::snprintf(tail, sizeof tail, "where wVuvudObjectId=%d", id);
    DbExRequest read{};
    std::snprintf(read.szPhysTable, sizeof read.szPhysTable, "MIMICOBJ");
    std::snprintf(read.szTable, sizeof read.szTable, "MIMICOBJ");
    std::snprintf(read.szSqlTail, sizeof read.szSqlTail, "%s", tail);
    read.iSqlMode = 1;
    unsigned char key[48] = {};
    MIMICOBJ row{};
    short st = DbGetEx("MIMICOBJ", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0, &read);
    if (st != 0) return st;
    if (row.byRecType != 0) return 4;  // no head row
    // The object rows are read before the inserts, so that other reads do not disturb the cursor.
    std::vector<MIMICOBJ> rows{row};
    while ((st = DbRelGet("MIMICOBJ", 0, &row, sizeof row, DbOpGetNext, 0, 0)) == 0 && row.wVuvudObjectId == id)
        rows.push_back(row);
    DbExRequest req = StagingRequest(kMimicWork, m_name);
    MIMICOBJ head = rows.front();
    st = DbInsertEx(kMimicWork, 0, &head, sizeof head, 0, &req);
    if (st != 0) return st;
    if (m_options & kExportLayout) {
        const std::string file = Field(head.mobd.szPictFileName, sizeof head.mobd.szPictFileName);
        if (!file.empty()) CopyIn(m_pictureDir + file, vuarc::kLayout, file);
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        MIMICOBJ r = rows[i];
        vuarc::ShowStatus(302);
        PumpMessages();
        if (r.moad.byObjectRefType > 1) continue;
        DbInsertEx(kMimicWork, 0, &r, sizeof r, 0, &req);
        StageApplication(Field(r.moad.apk.szZRCId, sizeof r.moad.apk.szZRCId),
                         Field(r.moad.apk.szZrcAppl, sizeof r.moad.apk.szZrcAppl));
        if (!(m_options & kExportReference)) continue;
        if (r.moad.byObjectRefType == 0 && r.moad.u.wVuvudObjectId != 0) {
            if (!m_stagedPictures.count(r.moad.u.wVuvudObjectId)) linked.insert(r.moad.u.wVuvudObjectId);
        } else if (r.moad.byObjectRefType == 1 && r.moad.u.ZRCId.szZrcAppl[0]) {
            StageApplication(Field(r.moad.u.ZRCId.szZRCId, sizeof r.moad.u.ZRCId.szZRCId),
                             Field(r.moad.u.ZRCId.szZrcAppl, sizeof r.moad.u.ZRCId.szZrcAppl));
        }
    }
    return 0;
}

void CArchiveExporter::WriteDumps() {
    const std::string mic = vuarc::StoredName(m_work.Sub(vuarc::kMysql) + "\\" + m_name + "_MIC.txt");
    const std::string zrc = vuarc::StoredName(m_work.Sub(vuarc::kMysql) + "\\" + m_name + "_ZRC.txt");
    for (const std::string& p : {mic, zrc}) DeleteFile(p.c_str());
    if (m_options & kExportPictures) RunStatement(kMimicWork, " SELECT * FROM _MIMICOBJ_ INTO OUTFILE '" + mic + "' ");
    RunStatement(kZrcWork, " SELECT * FROM _ZRCOBJ_ INTO OUTFILE '" + zrc + "' ");
}

int CArchiveExporter::Pack(const std::string& saveIn) {
    vuarc::ShowStatus(304);
    vuarc::ShowItem("");
    std::string base = saveIn;
    if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    base += "\\" + m_name;
    return vuarc::PackWorkFolder(m_work, base + ".arq");
}

void CArchiveExporter::End() { m_work.CleanUp(false); }
