// Description files (".des"): every row of one description, written out and
// read back into ZRCDES, with the name check and the file information.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "DescriptionFile.h"
#include "NetcnfAccess.h"
#include "SqlText.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

DesFileState g_DesFile;

namespace {


struct File {
    FILE* f = nullptr;
    explicit File(const std::string& path, const char* mode) : f(std::fopen(zrm::map_path(path).c_str(), mode)) {}
    ~File() {
        if (f) std::fclose(f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

int32_t SignedSum(int32_t sum, const void* data, size_t n) {
    const auto* p = static_cast<const int8_t*>(data);
    for (size_t i = 0; i < n; ++i) sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(p[i]));
    return sum;
}

void ErrorBox(HWND window, int text, int caption) {
    CfgMessageBox(window, CfgText(text), MB_OK | MB_ICONINFORMATION, CfgText(caption));
}

std::string IdText(const char* id) { return std::string(id, strnlen(id, 14)); }

}  // namespace

int32_t DesFileChecksum(const char desId[14], const ZRCDES* rows, size_t count) {
    int32_t sum = SignedSum(0, desId, 14);
    for (size_t i = 0; i < count; ++i) sum = SignedSum(sum, &rows[i], sizeof(ZRCDES));
    return sum;
}

std::vector<ZRCDES> SelectDescriptionRows(const char* table, const char* desId, const std::string& tail,
                                          bool trimBlanks, bool serveMessages) {
    std::vector<ZRCDES> rows;
    auto idOf = [trimBlanks](const char* text, size_t width) {
        return trimBlanks ? Trimmed(text, width) : IdText(text);
    };
    const std::string id = idOf(desId, 13);
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "%s", tail.c_str());
#pragma pack(push, 1)
    struct {
        char desId[14];
        int16_t group;
    } key{};
#pragma pack(pop)
    std::memcpy(key.desId, id.data(), id.size());
    ZRCDES r{};
    const short first = DbGetCEx(table, 0, &key, sizeof key, &r, sizeof r, DbOpGetFirst, 0, &q);
    for (short st = first; st == 0;
         st = DbGetC(table, 0, &key, sizeof key, &r, sizeof r, DbOpGetNext, 0)) {
        if (idOf(r.szDesId, sizeof r.szDesId) != id) break;
        if (serveMessages) PumpWaitingMessages();
        rows.push_back(r);
        r = ZRCDES{};
    }
    return rows;
}

std::vector<ZRCDES> ReadDescriptionRows(const char* desId, const char* table) {
    return SelectDescriptionRows(
        table, desId,
        "where szDesId = " + zrsql::QuoteText(IdText(desId)) +
            " AND iGrp >= 0 ORDER BY iGrp ASC, iBlockType ASC, iBlockNo ASC, iParNo ASC ",
        false, true);
}

int WriteDescriptionFile(HWND window, const char* desId) {
    WaitCursor wait;
    File out(g_DesFile.path, "wb");
    if (!out.f) return 0;
    DesFileHeader h{};
    h.fileType = kDesFileType;
    std::memcpy(h.desId, desId, strnlen(desId, sizeof h.desId - 1));
    // The rows are read once, so the sum and the rows written are the same rows.
    const std::vector<ZRCDES> rows = ReadDescriptionRows(h.desId);
    h.checksum = DesFileChecksum(h.desId, rows.data(), rows.size());
    if (!rows.empty()) std::memcpy(h.desId, rows.front().szDesId, sizeof h.desId);
    AttachInlineProgress(window, IDC_BAR, static_cast<int>(rows.size()));
    ShowInlineProgress(window, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, true);
    size_t written = std::fwrite(&h, 1, sizeof h, out.f);
    bool ok = written == sizeof h;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        if (HWND bar = GetDlgItem(window, IDC_BAR)) SendMessage(bar, PBM_STEPIT, 0, 0);
        PumpWaitingMessages();
        written = std::fwrite(&rows[i], 1, sizeof(ZRCDES), out.f);
        ok = written == sizeof(ZRCDES);
    }
    if (ok) ok = std::fflush(out.f) == 0;
    ShowInlineProgress(window, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
    if (!ok) {
        ErrorBox(window, written == 0 ? 257 : 267, 507);
        std::fclose(out.f);
        out.f = nullptr;
        std::remove(zrm::map_path(g_DesFile.path).c_str());
        return 0;
    }
    return 1;
}

int LoadDescriptionFile(const std::string& path, DesFileHeader& header, std::vector<ZRCDES>& rows) {
    File in(path, "rb");
    if (!in.f) return 252;
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in.f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() < sizeof header) return 264;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.fileType != kDesFileType) return 264;
    const size_t body = bytes.size() - sizeof header;
    rows.assign(body / sizeof(ZRCDES), ZRCDES{});
    if (!rows.empty()) std::memcpy(rows.data(), bytes.data() + sizeof header, rows.size() * sizeof(ZRCDES));
    // A short last block is a cut file: it is refused, not filled up.
    if (body % sizeof(ZRCDES) != 0) return 264;
    if (DesFileChecksum(header.desId, rows.data(), rows.size()) != header.checksum) return 259;
    // Every row belongs to the description the header names, so a file cannot
    // write into another description.
    const std::string id = IdText(header.desId);
    for (const ZRCDES& r : rows)
        if (IdText(r.szDesId) != id) return 264;
    return 0;
}

int ReadDescriptionFile(HWND window) {
    DesFileHeader h{};
    std::vector<ZRCDES> rows;
    int refusal;
    {
        WaitCursor wait;
        refusal = LoadDescriptionFile(g_DesFile.path, h, rows);
    }
    if (refusal == 252) return 0;
    if (refusal) {
        ErrorBox(window, refusal, 507);
        return 0;
    }
    WaitCursor wait;
    const std::vector<ZRCDES> existing = ReadDescriptionRows(h.desId);
    int kind = 0;
    const std::string shown = FormatDesIdForDisplay(kind, h.desId);
    if (!existing.empty()) {
        const std::string question = CfgText(539) + " " + shown;
        // "Yes to All" answers the later files of a run without asking, and
        // they are checked and replaced as after a single Yes.
        if (g_DesFile.replaceAnswer != kReplaceYesToAll) {
            g_DesFile.replaceAnswer = RunModalDialog(QuestionBoxProc, IDD_QUESTION, g_Instance, window,
                                                     reinterpret_cast<LPARAM>(question.c_str()));
            if (g_DesFile.replaceAnswer != kReplaceYes && g_DesFile.replaceAnswer != kReplaceYesToAll) return 0;
        }
        const char* fileZrcId = rows.empty() ? "" : rows.front().szZRCId;
        if (std::strncmp(existing.front().szZRCId, fileZrcId, sizeof existing.front().szZRCId) != 0) {
            CfgMessageBox(window, CfgText(540), MB_OK | MB_ICONINFORMATION | MB_TOPMOST,
                          CfgText(507));
            return 0;
        }
    }
    for (int id : {int(IDC_DESLIST), int(IDC_DRIVES), int(IDOK)}) EnableWindow(GetDlgItem(window, id), FALSE);
    SetDlgItemText(window, IDCANCEL, CfgText(710).c_str());
    AttachInlineProgress(window, IDC_BAR, static_cast<int>(rows.size()));
    ShowInlineProgress(window, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, true);
    // The description is replaced as a whole: the old rows and the new go in
    // one transaction, so a failing write leaves the old description.
    const bool ok = netcnf::InTransaction([&] {
        if (!existing.empty()) {
            NETCNF owner{};
            std::memcpy(owner.szDesId, h.desId, sizeof owner.szDesId);
            if (!DeleteDescription(window, owner)) return false;
        }
        for (ZRCDES r : rows) {
            if (HWND bar = GetDlgItem(window, IDC_BAR)) SendMessage(bar, PBM_STEPIT, 0, 0);
            PumpWaitingMessages();
            TrimBlanks(r.szGrpText);
            ZRCDES found{};
            const bool there = DbGetC("ZRCDES", 1, &r, 22, &found, sizeof found, DbOpGetEqual, 0) == 0;
            if ((there ? DbUpdateC("ZRCDES", 1, &r, sizeof r) : DbInsertC("ZRCDES", 0, &r, sizeof r)) != 0) return false;
        }
        return true;
    });
    ShowInlineProgress(window, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
    for (int id : {int(IDC_DESLIST), int(IDC_DRIVES), int(IDOK)}) EnableWindow(GetDlgItem(window, id), TRUE);
    SetDlgItemText(window, IDCANCEL, CfgText(711).c_str());
    EnableWindow(GetDlgItem(window, IDCANCEL), TRUE);
    if (window) SetFocus(GetDlgItem(window, IDCANCEL));
    if (!ok) {
        ErrorBox(window, 267, 507);
        return 0;
    }
    WriteEventLogEntry((CfgText(607) + ": " + shown).c_str());
    return 1;
}

int CheckDesFileName(HWND window, std::string& text) {
    auto refuse = [&](int id) {
        if (window) ErrorBox(window, id, 575);
        return 0;
    };
    const size_t cut = text.find_last_of(":\\");
    const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (text.find("\\\\") != std::string::npos || text.find("..") != std::string::npos) return refuse(254);
    if (name.empty() || name[0] == '.') return refuse(253);
    bool extension = false;
    unsigned count = 0;
    for (char c : name) {
        if (c == '*' || c == '?' || c == '[') return refuse(255);
        if (static_cast<unsigned char>(c) < 0x20 || c == '/') return refuse(254);
        if (c == '.') extension = true;
        if (!extension && count == 255) return refuse(256);
        if (!extension) ++count;
    }
    const size_t dot = text.find('.', cut == std::string::npos ? 0 : cut + 1);
    if (dot == std::string::npos) {
        text += ".des";
        return 1;
    }
    if (zrm::equal_nocase(text.substr(dot), ".des")) return 1;
    text = text.substr(0, dot) + ".des";
    return refuse(266);
}

int DescribeDescriptionFile(HWND, const std::string& path, std::string& info) {
    WaitCursor wait;
    File in(path, "rb");
    if (!in.f) return 0;
    DesFileHeader h{};
    if (std::fread(&h, 1, sizeof h, in.f) != sizeof h || h.fileType != kDesFileType) return 0;
    int kind = 0;
    const std::string shown = FormatDesIdForDisplay(kind, h.desId);
    info = CfgText(kind == kDesDefault ? 715 : 716) + ":\n   " + shown;
    ZRCDES first{};
    if (kind != kDesDefault && std::fread(&first, 1, sizeof first, in.f) > 0) {
        int zrcKind = 0;
        info += "\n  (" + FormatDesIdForDisplay(zrcKind, first.szZRCId) + ")";
    }
    return 1;
}
