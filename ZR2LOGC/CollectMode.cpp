// The collection mode of a unit's log groups (manual or automatic) and the
// progress dialog of the manual collection dialog's long operations.
#include <climits>
#include <cstring>
#include <memory>

#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRTexts.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    m_cancel = 0;
    CWnd* parent = GetParent();
    m_owner = parent ? parent->GetSafeHwnd() : nullptr;
    ZRShowDlgTxt(IDD_PROGRESS, m_hWnd);
    m_disabledOwner = false;
    if (m_owner && ::IsWindowEnabled(m_owner)) {
        ::EnableWindow(m_owner, FALSE);
        m_disabledOwner = true;
    }
    return TRUE;
}

void CProgressDlg::OnDestroy() {
    if (m_disabledOwner && m_owner) {
        ::EnableWindow(m_owner, TRUE);
        ::SetActiveWindow(m_owner);
    }
    m_disabledOwner = false;
    CDialog::OnDestroy();
}

void CProgressDlg::OnCancel() {
    m_cancel = 1;
    if (m_owner) ::PostMessage(m_owner, WM_APP + 1, 0, 0);
}

void CProgressDlg::SetLines(const char* first, const char* second) {
    if (first) SetDlgItemText(IDC_PROGRESS_TEXT1, first);
    if (second) SetDlgItemText(IDC_PROGRESS_TEXT2, second);
}
void CProgressDlg::SetRange(int low, int high) {
    SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}
void CProgressDlg::SetStep(int step) { SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETSTEP, static_cast<WPARAM>(step), 0); }
void CProgressDlg::StepIt() { SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_STEPIT, 0, 0); }
void CProgressDlg::EnableStop(bool on) {
    if (CWnd* b = GetDlgItem(IDCANCEL)) b->EnableWindow(on ? TRUE : FALSE);
}

bool CreateCollectStateRow(uint32_t address, uint16_t device) {
    auto row = std::make_unique<ZR2LOGCL>();
    row->uVirAddr = address;
    row->wSMDid = device;
    if (!ZR2LOGSCH::CreateCollectStateTable()) return false;
    return DbInsertC("ZR2LOGCL", 0, row.get(), sizeof *row) != 9;
}

bool SetCollectMode(int family, const UnitCollectRequest& unit, const std::vector<GroupSelection>& groups, bool manual,
                    HWND schedule, CProgressDlg* progress) {
    if (groups.empty()) return true;
    if (progress) {
        progress->SetRange(0, static_cast<int>(groups.size()) + 1);
        progress->SetStep(1);
        progress->EnableStop(false);
    }
    const uint32_t address = unit.uVirAddr;
    auto row = std::make_unique<ZR2LOGCL>();
    uint32_t key = address;
    DbStatus st = DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0);
    if (family == kFamilySM && st != 0 && st != 4 && CreateCollectStateRow(address, unit.wDid))
        st = DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0);
    if (st != 0 && st != 4) {
        ShowDatabaseError("ZR2LOGCL", st);
        return false;
    }
    const bool fresh = st == 4;
    if (fresh) {
        *row = ZR2LOGCL{};
        row->uVirAddr = address;
        row->wSMDid = unit.wDid;
    }
    row->lNextTimeToCollect = INT_MAX;
    if (family == kFamilySM) {
        for (const GroupSelection& g : groups)
            if (g.group >= 1 && g.group <= kZR2LogGroups) row->lTimeToCollect[g.group - 1] = manual ? 0 : 1;
        for (size_t i = 0; i < sizeof row->lTimeToCollect / sizeof(int32_t); ++i)  // packed: copied out
            if (int32_t t; std::memcpy(&t, &row->lTimeToCollect[i], sizeof t), t > 0 && t < row->lNextTimeToCollect) row->lNextTimeToCollect = t;
    } else if (!manual) {
        row->lNextTimeToCollect = 1;
    } else {
        int automatic = 0;
        ZR2LOGDF head{};
        ZR2LOGDF_KEY1 hk{address, 0, 0, 0};
        DbExRequest r = MakeExRequest(
            1, FormatText("where uVirAddr = %u AND byRecType = 0 AND u_StmDat_lTimeToCollect>0", address));
        for (DbStatus hs = DbGetCEx("ZR2LOGDF", 1, &hk, sizeof hk, &head, sizeof head, 5, 0, &r); hs == 0;
             hs = DbRelGetC("ZR2LOGDF", 1, &head, sizeof head, 6, 0))
            ++automatic;
        if (automatic != 0 && automatic == static_cast<int>(groups.size()))
            row->lNextTimeToCollect = 0;
        else if (!fresh)
            DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0);
    }
    st = fresh ? DbInsertC("ZR2LOGCL", 0, row.get(), sizeof *row) : DbUpdateC("ZR2LOGCL", 0, row.get(), sizeof *row);
    if (progress) progress->StepIt();
    if (row->lNextTimeToCollect != INT_MAX && schedule)
        ::PostMessage(schedule, WM_ZR2_STEP, reinterpret_cast<WPARAM>(progress ? progress->GetSafeHwnd() : nullptr),
                      MAKELONG(0, kStepIdle));
    if (st != 0 && st != 4) {
        ShowDatabaseError("ZR2LOGCL", st);
        return false;
    }
    for (const GroupSelection& g : groups) {
        ZR2LOGDF head{};
        DbStatus hs;
        if (family == kFamilySC) {
            ZR2LOGDF_KEY0 k{address, g.logType, g.group, 0, 0};
            DbExRequest r = MakeExRequest(
                1, FormatText(g.grpCid == 16 ? "where uVirAddr = %u AND wLogGrp = %d AND wLogProb = %d AND byRecType = %d "
                                               "\t\t\t\t\t\t\t\t\t\t\t   AND wGrpCid=%d"
                                             : "where uVirAddr = %u AND wLogGrp = %d AND wLogProb = %d AND byRecType = %d "
                                               "\t\t\t\t\t\t\t\t\t\t\t   AND wGrpCid!=%d",
                              address, g.group, 0, 0, 16));
            hs = DbGetCEx("ZR2LOGDF", 0, &k, sizeof k, &head, sizeof head, 5, 0, &r);
        } else {
            ZR2LOGDF_KEY0 k{address, g.logType, g.group, 0, 0};
            hs = DbGetC("ZR2LOGDF", 0, &k, sizeof k, &head, sizeof head, 5, 0);
        }
        if (hs == 0) {
            DbExRequest u = MakeExRequest(
                1, FormatText("UPDATE ZR2LOGDF SET u_StmDat_lTimeToCollect = %d WHERE uVirAddr = %lu \t\t\t\t\t\t\t\t\t\t\t   "
                              "AND byLogType = %d AND wLogGrp = %d AND wLogProb = %d AND byRecType = %d "
                              "\t\t\t\t\t\t\t\t\t\t\t   AND wgrpCid = %d",
                              manual ? 0 : 1, static_cast<unsigned long>(head.uVirAddr), head.byLogType, head.wLogGrp,
                              head.wLogProb, head.byRecType, head.wGrpCid));
            hs = DbUpdateCEx("ZR2LOGDF", 0, &head, sizeof head, &u);
        }
        if (hs != 0 && hs != 4 && hs != 9) {
            ShowDatabaseError("ZR2LOGDF", hs);
            return false;
        }
        if (progress) progress->StepIt();
        PumpWaitingMessages();
    }
    return true;
}

// ---------------------------------------------------------------- deleting a unit's logs

bool DBCleanUp::UnitHasSamples(uint32_t uVirAddr) {
    ZR2LOG row{};
    DbExRequest r = MakeExRequest(
        1, FormatText(" where byRecType > 0 AND uVirAddr = '%u' AND wLogGrp >=0 AND wLogProbe >= 0 LIMIT 1", uVirAddr));
    return DbGetCEx("ZR2LOG", 0, nullptr, 0, &row, sizeof row, 9, 0, &r) == 0;
}

int DBCleanUp::DeleteGroupPoints(ZR2LOG_KEY0 key, int pass, CProgressDlg& progress) {
    int added = 0;
    for (uint16_t p = static_cast<uint16_t>(key.wLogProbe + 1); p <= 10 && !progress.Cancelled(); ++p) {
        ZR2LOG_KEY0 k = key;
        k.wLogProbe = p;
        k.lStartTime = 0;
        k.byRecType = 1;
        ZR2LOG line{};
        if (DbGetC("ZR2LOG", 0, &k, sizeof k, &line, sizeof line, 5, 0) == 0 && line.uVirAddr == key.uVirAddr &&
            line.byLogType == key.byLogType && line.wLogGrp == key.wLogGrp) {
            DbExRequest r = MakeExRequest(1, FormatText(" WHERE uVirAddr = %u AND wLogGrp = %d", key.uVirAddr, key.wLogGrp));
            if (pass == 1) {
                if (DbDeleteCEx("ZR2LOG", 0, &r) == 0) ++added;
                PumpWaitingMessages();
                if (!progress.Cancelled()) progress.StepIt();
            } else {
                ++added;
            }
            ++added;
        }
        ZR2LOGDF point{};
        ZR2LOGDF_KEY0 pk{key.uVirAddr, key.byLogType, key.wLogGrp, p, 1};
        if (pass == 1 && DbGetC("ZR2LOGDF", 0, &pk, sizeof pk, &point, sizeof point, 5, 0) == 0) {
            DbDeleteC("ZR2LOGDF", 0);
            DbExRequest u = MakeExRequest(
                0, FormatText(" UPDATE zr2logcl_ltimetocollect set lTimeToCollect = 0 \t\t\t\t\t\t\t\t\t\t   where\t\t uVirAddr "
                              "=  %lu and wLogGrp = %d ",
                              static_cast<unsigned long>(key.uVirAddr), key.wLogGrp - 1));
            ZR2LOGCL none{};
            DbUpdateCEx("ZR2LOGCL", 4, &none, sizeof none, &u);
        }
    }
    return added;
}

int DBCleanUp::DeleteUnitLogs(uint32_t uVirAddr, const std::vector<std::pair<uint16_t, uint8_t>>& groups) {
    CProgressDlg progress;
    progress.Create(this);
    const std::string title = CollectorText(147) + " " + FormatVirtualAddress(uVirAddr);
    progress.SetWindowText(title.c_str());
    int total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            progress.SetLines(CollectorText(IDS_INITIALIZING).c_str(), "");
        } else {
            progress.SetRange(0, total);
            progress.SetStep(1);
            progress.SetLines(CollectorText(148).c_str(), "");
        }
        total = 0;
        for (const auto& [group, logType] : groups) {
            if (progress.Cancelled()) break;
            ZR2LOG_KEY0 key{};
            key.uVirAddr = uVirAddr;
            key.byLogType = logType;
            key.wLogGrp = group;
            ZR2LOG row{};
            ZR2LOG_KEY0 probe = key;
            const bool found = DbGetC("ZR2LOG", 0, &probe, sizeof probe, &row, sizeof row, 9, 0) == 0 &&
                               row.uVirAddr == uVirAddr && row.byLogType == logType && row.wLogGrp == group;
            if (found) {
                total += DeleteGroupPoints(key, pass, progress);
                if (pass == 1) {
                    if (DbGetC("ZR2LOG", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0) {
                        PumpWaitingMessages();
                        DbDeleteC("ZR2LOG", 0);
                        if (!progress.Cancelled()) progress.StepIt();
                    }
                    // The group's head definition goes with its rows.
                    ZR2LOGDF head{};
                    ZR2LOGDF_KEY0 hk{uVirAddr, logType, group, 0, 0};
                    if (DbGetC("ZR2LOGDF", 0, &hk, sizeof hk, &head, sizeof head, 5, 0) == 0) DbDeleteC("ZR2LOGDF", 0);
                }
                ++total;
            } else if (pass == 1) {
                // Definitions without any log rows go as well.
                ZR2LOGDF def{};
                for (uint16_t p = 0;; ++p) {
                    ZR2LOGDF_KEY1 dk{uVirAddr, group, p, 0};
                    if (DbGetC("ZR2LOGDF", 1, &dk, sizeof dk, &def, sizeof def, 9, 0) != 0 || def.uVirAddr != uVirAddr ||
                        def.wLogGrp != group)
                        break;
                    DbDeleteC("ZR2LOGDF", 1);
                }
            }
        }
        if (m_job && m_job->UnitKind() == kFamilySM && !UnitHasSamples(uVirAddr)) {
            auto cl = std::make_unique<ZR2LOGCL>();
            uint32_t k = uVirAddr;
            if (DbGetC("ZR2LOGCL", 0, &k, sizeof k, cl.get(), sizeof *cl, 5, 0) == 0) DbDeleteC("ZR2LOGCL", 0);
        }
    }
    if (progress.GetSafeHwnd()) progress.DestroyWindow();
    return total;
}

// ---------------------------------------------------------------- system managers: food safety and deletion

bool SetFoodSafety(uint32_t address, uint16_t group, uint16_t probe, bool on) {
    UnitCollectRequest unit{};
    if (!ReadUnitRequest(address, unit, nullptr)) return false;  // no network entry: nothing is changed
    const std::string defTail =
        FormatText("where uVirAddr = %u AND wLogGrp = %d AND wLogProb = %d AND byRecType = 1", address, group, probe);
    const std::string lineTail =
        FormatText("where uVirAddr = %u AND wLogGrp = %d AND wLogProbe = %d AND byRecType = 1", address, group, probe);
    ZR2LOGDF def{};
    ZR2LOGDF_KEY0 dk{address, 0, group, probe, 1};
    DbExRequest rd = MakeExRequest(1, defTail);
    ZR2LOG line{};
    ZR2LOG_KEY0 lk{};
    lk.uVirAddr = address;
    DbExRequest rl = MakeExRequest(1, lineTail);
    if (DbGetCEx("ZR2LOGDF", 0, &dk, sizeof dk, &def, sizeof def, 5, 0, &rd) != 0 ||
        DbGetCEx("ZR2LOG", 0, &lk, sizeof lk, &line, sizeof line, 5, 0, &rl) != 0)
        return false;
    const int type = on ? 0 : 1;
    DbExRequest u1 = MakeExRequest(1, FormatText("UPDATE ZR2LOGDF SET byLogType = %d %s", type, defTail.c_str()));
    DbUpdateCEx("ZR2LOGDF", 0, &def, sizeof def, &u1);
    DbExRequest u2 = MakeExRequest(1, FormatText("UPDATE ZR2LOG SET byLogType = %d %s", type, lineTail.c_str()));
    DbUpdateCEx("ZR2LOG", 1, &line, sizeof line, &u2);
    DbExRequest u3 =
        MakeExRequest(1, FormatText("UPDATE ZR2LOG_%u SET byLogType = %d %s", address, type, lineTail.c_str()));
    DbUpdateCEx("ZR2LOG", 1, &line, sizeof line, &u3);
    return true;
}

void DeleteSystemManagerLogs(uint32_t address, bool wholeUnit, const std::vector<SCDeleteGroup>& groups,
                             CProgressDlg* progress) {
    auto remove = [&](const std::string& logTail, const std::string& defTail) {
        DbExRequest l = MakeExRequest(1, logTail);
        DbDeleteCEx("ZR2LOG", 0, &l);
        DbExRequest d = MakeExRequest(1, defTail);
        DbDeleteCEx("ZR2LOGDF", 0, &d);
    };
    auto step = [&] {
        if (progress) progress->StepIt();
    };
    if (wholeUnit) {
        const std::string tail = FormatText(" WHERE uVirAddr = %u", address);
        remove(tail, tail);
        auto row = std::make_unique<ZR2LOGCL>();
        uint32_t key = address;
        if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0) == 0) DbDeleteC("ZR2LOGCL", 0);
    } else {
        for (const SCDeleteGroup& g : groups) {
            if (g.whole) {
                if (g.ownGroup)
                    remove(FormatText(" WHERE uVirAddr = %u AND wLogDid !=%d ", address, 16),
                           FormatText(" WHERE uVirAddr = %u AND wGrpCid !=%d", address, 16));
                else
                    remove(FormatText(" WHERE uVirAddr = %u AND wLogGrp = %d AND wLogDid =%d", address, g.group, 16),
                           FormatText(" WHERE uVirAddr = %u AND wLogGrp = %d AND wGrpCid =%d", address, g.group, 16));
                step();
                continue;
            }
            for (uint16_t probe : g.probes) {
                remove(FormatText(" WHERE uVirAddr = %u AND wLogGrp = %d AND wLogProbe = %d ", address, g.group, probe),
                       FormatText(" WHERE uVirAddr = %u AND wLogGrp = %d AND wLogProb = %d ", address, g.group, probe));
                step();
            }
        }
    }
    PumpWaitingMessages();
}
