// The worker thread of a system-manager collection or log-configuration
// upload: one core-library call under the process-wide collection lock.
#include <cstring>

#include "ZR2LOGC.h"

namespace {
std::mutex g_collectionLock;
std::atomic<SCLogCollectionHandler::CollectCall> g_collect{SCLogCollectionDynamic};
std::atomic<SCLogCollectionHandler::UploadCall> g_upload{SCLogUpLoad};
}  // namespace

Thread::~Thread() {
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void Thread::Start() {
    if (m_thread.joinable()) return;
    m_thread = std::thread(Main, this);
}

bool Thread::Stop() {
    m_stop = true;
    return true;
}

void Thread::Main(Thread* self) {
    self->m_running = 1;
    self->run();
    self->m_running = 0;
    self->Finished();
}

void SCLogCollectionHandler::SetCalls(CollectCall collect, UploadCall upload) {
    g_collect = collect ? collect : SCLogCollectionDynamic;
    g_upload = upload ? upload : SCLogUpLoad;
}

SCLogCollectionHandler::SCLogCollectionHandler(HWND reportWindow, const std::list<SCLogPoint>& points,
                                               const char* host, int mode)
    : m_report(reportWindow), m_points(points), m_hasPoints(points.empty() ? 0 : 1), m_mode(mode) {
    std::strncpy(m_host, host ? host : "", sizeof m_host - 1);
}

void SCLogCollectionHandler::Launch(HWND reportWindow, const std::list<SCLogPoint>& points, const char* host,
                                    int mode) {
    (new SCLogCollectionHandler(reportWindow, points, host, mode))->Start();
}

void SCLogCollectionHandler::run() {
    bool setAuto = false;
    while (!m_stop) {
        try {
            std::lock_guard<std::mutex> hold(g_collectionLock);
            if (m_hasPoints) {
                if (m_mode == 1) {
                    ZRSCAutoCollectRunning = 1;
                    setAuto = true;
                }
                g_collect.load()(m_report, &m_points, m_host, m_mode);
            } else {
                g_upload.load()(m_host, m_report);
            }
        } catch (...) {
            // The caller waits for an end message: it gets "cancelled or not started".
            if (m_hasPoints) ::PostMessage(m_report, WM_ZR2_SC_DONE, 0, 0);
            else ::PostMessage(m_report, WM_ZR2_SC_ABORT, 0, 0);
        }
        Stop();
    }
    // Only the worker that set the flag clears it.
    if (setAuto) ZRSCAutoCollectRunning = 0;
}

// The worker's job is done: it releases itself.
void SCLogCollectionHandler::Finished() { delete this; }
