// Live points read per second for 20 units of 200 points: the live pass of
// the plant-picture calls against the same HTTP reads done plainly with
// libcurl, each reply parsed by the same parser, to the same unit stand-in.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SCLiveData.h"
#include "UnitLink/Transform.h"
#include "UnitLink/Transport.h"
#include "UnitLink/UnitLink.h"
#include "zrtest/unit_peer.h"

namespace {

// Compares two ways of reading 4000 points over HTTP from one UnitPeer. main builds the points and
// units, then makes one pass through SetupPlant_ConnectGeneric before any benchmark runs; the
// plain loop takes its POST bodies from the requests the peer has kept by then. Responses of the
// live pass reach the window procedure as messages and are freed there, so each pass is followed
// by Drain.
constexpr int kUnits = 20, kPoints = 200;

std::string gDir;
zrtest::UnitPeer* gPeer = nullptr;
HWND gWindow = nullptr;
VuvudPointList gPoints;
VuvudUnitMap gUnits;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VUVUD_GENERIC_LIVE) {
        // The message carries ownership of the response: lParam is a heap object, and this is
        // where it is deleted. A message that is not dispatched leaks its response.
        delete reinterpret_cast<ulk::ReadValResponse*>(lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

void BM_LivePass(benchmark::State& state) {
    StartVuvudDataCollection();
    for (auto _ : state) {
        SetupPlant_ConnectGeneric(gWindow, gPoints, gUnits, 1, 0);
        Drain();
    }
    // One iteration counts as 20 * 200 = 4000 items, in both benchmarks, so their item rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kUnits * kPoints);
}
BENCHMARK(BM_LivePass)->UseRealTime()->Unit(benchmark::kMillisecond);

size_t Collect(char* data, size_t s, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, s * n);
    // libcurl takes any count other than the one it passed in as a write error and ends the
    // transfer.
    return s * n;
}

// The same documents, one kept handle per unit, the reply written where the
// parser reads it and parsed into a response.
void BM_PlainCurl(benchmark::State& state) {
    std::vector<CURL*> handles;
    std::vector<std::string> bodies;
    for (int u = 0; u < kUnits; ++u) {
        const std::string host = gPeer->host(static_cast<size_t>(u));
        // front() needs at least one recorded request for this unit, which is why the pass in main
        // has to come first.
        bodies.push_back(gPeer->requests(static_cast<size_t>(u)).front());
        CURL* h = curl_easy_init();
        const std::string url = "http://" + host + "/html/xml.cgi";
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        // Asks for a gzip reply and lets libcurl unpack it, so Collect receives the plain text.
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
        handles.push_back(h);
    }
    Transform::XmlTransform* xt = Transform::XmlTransform::Instance();
    // The reply file of this thread, the one the parser reads.
    const std::string file = Transport::ReplyFilePath("VUVUDResponse.xml");
    for (auto _ : state) {
        for (int u = 0; u < kUnits; ++u) {
            std::string reply;
            // libcurl keeps only the pointer to the POST data. The strings in bodies outlive the
            // handles and are not changed during the loop.
            curl_easy_setopt(handles[u], CURLOPT_POSTFIELDS, bodies[u].c_str());
            // The reply string is new for each request, so its address has to be set again each
            // time.
            curl_easy_setopt(handles[u], CURLOPT_WRITEDATA, &reply);
            curl_easy_perform(handles[u]);
            // The stream is a temporary that closes at the end of this statement, so the whole
            // reply is in the file before ParseReply reads it.
            std::ofstream(file, std::ios::binary) << Transport::EscapeReply(reply);
            ulk::ReadValResponse r;
            xt->ParseReply(&r, 9, 1);
            benchmark::DoNotOptimize(r.values.size());
        }
    }
    for (CURL* h : handles) curl_easy_cleanup(h);
    state.SetItemsProcessed(state.iterations() * kUnits * kPoints);
}
BENCHMARK(BM_PlainCurl)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/zrm-livebench-XXXXXX";
    gDir = mkdtemp(tmpl);
    std::filesystem::create_directories(gDir + "/session");
    setenv("ZRM_PROGRAM_DIR", gDir.c_str(), 1);
    // Both variables and the INI file are set up before the first call into the live data code.
    setenv("ZRM_SESSION_DIR", (gDir + "/session").c_str(), 1);
    std::ofstream(gDir + "/TESK.INI") << "[Install]\r\nDefaultDir=" << gDir << "\r\n";
    std::vector<std::string> addresses;
    for (int u = 0; u < kUnits; ++u) addresses.push_back("127.0.0." + std::to_string(40 + u));
    gPeer = new zrtest::UnitPeer(addresses);
    for (int u = 0; u < kUnits; ++u) {
        const std::string host = gPeer->host(static_cast<size_t>(u));
        gUnits[host] = VuvudUnitEntry{kVuvudUnitReachable};
        for (int p = 1; p <= kPoints; ++p) {
            VuvudPointRecord r{};
            // Only two words vary: the second holds the point number, 1 to 200, and the last the
            // unit's index, 0 to 19.
            int32_t words[8] = {16, p, 0, 2, 0, 250, 0, u};
            std::copy(words, words + 8, r.lWord);
            // copy adds no terminator; the zeroed record and the limit of one less than the
            // field's size leave a zero at the end.
            host.copy(r.szHost, sizeof r.szHost - 1);
            gPoints.push_back(r);
        }
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "LiveBench";
    RegisterClass(&wc);
    gWindow = CreateWindowEx(0, "LiveBench", "picture", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    // A first pass builds the lists and gives the plain loop its documents.
    StartVuvudDataCollection();
    SetupPlant_ConnectGeneric(gWindow, gPoints, gUnits, 1, 0);
    Drain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Collection stops first, then the queue is emptied while the window still exists. Destroying
    // the window earlier would discard queued messages together with the responses they own.
    StopVuvudDataCollection(gWindow);
    Drain();
    DestroyWindow(gWindow);
    delete gPeer;
    std::filesystem::remove_all(gDir);
    return 0;
}
