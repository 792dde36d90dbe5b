/*
 * Sets up a test's program folder, reads and writes whole files for the tests, and frees the
 * untyped responses that commands return. SetUp runs the session fixture first, because WriteIni
 * needs its program folder for the DefaultDir entry. The file helpers work in binary mode, so line
 * ends and reply bytes stay exactly as given. DestroyResponse turns a command type number back
 * into the response class, since a void pointer cannot be deleted as such.
 */
#include "common.h"

#include <fstream>
#include <iterator>

void UnitLinkTest::SetUp() {
    zrtest::SessionTest::SetUp();
    WriteIni("");
}

void UnitLinkTest::WriteIni(const std::string& extra) const {
    // Opening the file for output empties it, so a second call replaces the earlier settings. The
    // extra text follows the Install section, so it must open a section of its own.
    Write("TESK.INI", "[Install]\r\nDefaultDir=" + session().program_dir() + "\r\n" + extra);
}

std::string UnitLinkTest::Read(const std::string& name) const { return ReadPath(program_file(name)); }

std::string UnitLinkTest::ReadPath(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void UnitLinkTest::WriteReply(const std::string& name, const std::string& text) const {
    std::ofstream f(ReplyFile(name), std::ios::binary);
    f << text;
}

void UnitLinkTest::Write(const std::string& name, const std::string& text) const {
    std::ofstream f(program_file(name), std::ios::binary);
    f << text;
}

void DestroyResponse(int type, void* r) {
    using namespace ulk;
    switch (type) {
        case 1: delete static_cast<AlarmSummaryResponse*>(r); break;
        case 2: delete static_cast<AlarmDetailResponse*>(r); break;
        case 3: delete static_cast<ReadHistoryConfigResponse*>(r); break;
        case 4: delete static_cast<ReadHistoryResponse*>(r); break;
        case 5: case 6: delete static_cast<AcknowledgeAlarmsResponse*>(r); break;
        case 7: delete static_cast<ReadDevicesResponse*>(r); break;
        case 8: delete static_cast<ReadParamInfoResponse*>(r); break;
        case 9: delete static_cast<ReadValResponse*>(r); break;
        case 10: delete static_cast<WriteValResponse*>(r); break;
        case 11: delete static_cast<WriteHolidayResponse*>(r); break;
        case 12: {  // its records are its user's, who destroys each one
            // The list is walked before the delete, so this type needs a non-null response; the
            // plain deletes accept null.
            auto* summary = static_cast<ReadScheduleSummaryResponse*>(r);
            for (ReadSchedule_Data* d : summary->schedules) delete d;
            delete summary;
            break;
        }
        case 13: delete static_cast<ReadScheduleDetailResponse*>(r); break;
        case 14: delete static_cast<ReadHolidaysResponse*>(r); break;
        case 15: delete static_cast<ReadIOResponse*>(r); break;
        case 16: delete static_cast<WriteScheduleResult*>(r); break;
        case 18: delete static_cast<ReadIOValueResponse*>(r); break;
        case 23: delete static_cast<ReadGenericAlarmsResponse*>(r); break;
        case 24: delete static_cast<ReadAlarmRelaysResponse*>(r); break;
        case 25: delete static_cast<ReadMenuGroupsResponse*>(r); break;
        case 26: delete static_cast<DeviceAlarmLists*>(r); break;
        case 27: delete static_cast<ReadMonitorSummaryResponse*>(r); break;
        case 28: delete static_cast<ReadMonitorDetailResponse*>(r); break;
        case 29: delete static_cast<WriteDigiOpResponse*>(r); break;
        case 30: delete static_cast<ReadMetersResponse*>(r); break;
        case 31: delete static_cast<ReadUnitsResponse*>(r); break;
        case 32: delete static_cast<ReadDateTimeResponse*>(r); break;
        case 33: delete static_cast<StartHistoryResponse*>(r); break;
        case 34: delete static_cast<ReadQueryStatusResponse*>(r); break;
        case 35: delete static_cast<AbortQueryResponse*>(r); break;
        case 36: delete static_cast<SetInhibitResponse*>(r); break;
        case 37: delete static_cast<SetMonitorPointResponse*>(r); break;
        // A number without a case, such as 17, frees nothing, because its class is not known here.
        default: break;
    }
}
