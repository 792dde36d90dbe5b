// The parser window of a collector group: it reads the unit's description
// files for the job, asks the unit for the parameter list of the current
// component and about its log groups, and answers the job.
#include <cstring>

#include "ServiceMessage.h"
#include "ZR2LOGC.h"

BEGIN_MESSAGE_MAP(ZR2XmlParser, CWnd)
    ON_MESSAGE(WM_ZR2_STEP, OnStep)
    ON_MESSAGE(WM_SVC_DATA, OnServiceData)
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
END_MESSAGE_MAP()

namespace {
constexpr WORD kUnitRequest = 2510;
}

std::string ZR2XmlParser::PathOf(const char* file) const { return m_job->Uploading().GetFolder() + "/" + file; }

void ZR2XmlParser::TellJob(WORD code) {
    ::SendMessage(m_job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, code));
}

bool ZR2XmlParser::Post(const uint8_t* record) {
    return PostUnitRequest(m_job->Dispatcher(), m_hWnd, record, kUnitRequest);
}

LRESULT ZR2XmlParser::OnStep(WPARAM, LPARAM lParam) {
    CompContainer& model = m_job->Components();
    UploadingInfo& info = m_job->Uploading();
    switch (HIWORD(lParam)) {
    case 6: m_job->RunJobOperation(m_parser.ParseDescriptionFile("pview.xml", PathOf("pview.xml")) == 0 ? 9 : 61); break;
    case 9: m_job->RunJobOperation(m_parser.ParseDescriptionFile("groups.xml", PathOf("groups.xml")) == 0 ? 13 : 61); break;
    case 7: {
        DeviceComponent first;
        if (m_parser.ParseDescriptionFile("device.xml", PathOf("device.xml")) != 0 || !model.GetLogGroup(0, first)) {
            m_job->RunJobOperation(61);
            break;
        }
        info.componentCount = model.CountLogGroups();
        info.componentIndex = 0;
        m_job->CurrentComponent() = first;
        TellJob(8);
        break;
    }
    case 11: {
        uint8_t record[kGen2RecordSize];
        MessageGen::BuildParameterListRequest(record, m_job->CurrentUnit(), m_job->CurrentUnit().wDid,
                                              static_cast<uint32_t>(m_job->CurrentComponent().cid));
        Post(record);
        break;
    }
    case 48: {
        cConsCheckInfo& list = m_job->DeviceGroups();
        list.ResetCheck();
        list.deviceNumber = m_job->CurrentUnit().wDid;
        const uint16_t count = model.CountLogGroups();
        for (uint16_t n = 0; n < count; ++n) {
            DeviceComponent c;
            if (!model.GetLogGroup(n, c)) break;
            list.AddAsk(ConsCheckItem{static_cast<uint16_t>(n + 1), static_cast<uint16_t>(c.cid), 0, 0, 0});
        }
        uint8_t record[kGen2RecordSize];
        bool sent = false;
        if (list.askCount) {
            MessageGen::BuildListedParameterRequest(record, m_job->CurrentUnit(), list.deviceNumber, list);
            sent = list.requestCount > 0 && Post(record);
        }
        if (!sent) TellJob(50);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT ZR2XmlParser::OnServiceData(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kUnitRequest) return 0;
    uint8_t answer[kGen2RecordSize] = {};
    const int32_t got = ZRGlobalReadStructC(LOWORD(lParam), answer, sizeof answer);
    ZRGlobalDeleteStructC(LOWORD(lParam));
    if (got < 33 || answer[32] != 0x2D) return 0;
    if (m_job->JobOperation() == 48) {
        cConsCheckInfo& list = m_job->DeviceGroups();
        if (list.ReadFlagAnswer(answer, static_cast<size_t>(got))) {
            uint8_t record[kGen2RecordSize];
            MessageGen::BuildListedParameterRequest(record, m_job->CurrentUnit(), list.deviceNumber, list);
            if (list.requestCount > 0 && Post(record)) return 0;
        }
        TellJob(50);
        return 0;
    }
    m_job->Uploading().ReadUnitInformation(answer, static_cast<size_t>(got));
    TellJob(12);
    return 0;
}

LRESULT ZR2XmlParser::OnServiceAnswer(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kUnitRequest) return 0;
    ZRGlobalDeleteStructC(LOWORD(lParam));
    TellJob(55);
    return 0;
}
