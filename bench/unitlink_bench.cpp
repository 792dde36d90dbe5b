// Reply parsing against a plain SAX2 parse of the same document, and HTTP
// exchanges against a plain libcurl loop to the same unit stand-in.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UnitLink/Transform.h"
#include "UnitLink/Transport.h"
#include "UnitLink/UnitLink.h"
#include "zrtest/unit_peer.h"

namespace {

// One pair of benchmarks parses the same reply file, through XmlTransform and through a bare
// Xerces reader; the other posts the same body to one unit peer, through HTTPConnection and
// through a curl handle. They rest on what main prepares first: the program directory, the reply
// file and the peer behind gPeer. Main takes these down again only after the last benchmark has
// finished.
std::string gDir;
zrtest::UnitPeer* gPeer = nullptr;

std::string ValueReply() {
    std::string r = "<resp action=\"read_val\" error=\"0\">";
    for (int i = 0; i < 50; ++i)
        r += "<val nodetype=\"16\" node=\"" + std::to_string(i) + "\" cid=\"0\" vid=\"2\" statcode=\"0\" "
             "display=\"-18.5\" name=\"Case aprsd Temp\">-18.5</val>";
    return r + "</resp>";
}

void BM_ResponseParser(benchmark::State& state) {
    Transform::XmlTransform* xt = Transform::XmlTransform::Instance();
    for (auto _ : state) {
        // A new result object for each pass keeps the values of one parse out of the next; its
        // construction is part of the measured time.
        ulk::ReadValResponse r;
        xt->ParseReply(&r, 9, 3);
        benchmark::DoNotOptimize(r.values.size());
    }
    state.SetItemsProcessed(state.iterations());
}
// Other work on the machine comes and goes: both parses are measured seven
// times alike, and the best of each is the figure to compare.
double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_ResponseParser)->Repetitions(7)->ComputeStatistics("best", Best)->ReportAggregatesOnly(true);

void BM_PlainSax2(benchmark::State& state) {
    // Keep this ahead of createXMLReader: Xerces must be initialized before a reader can be made,
    // and this function has no Initialize call of its own.
    Transform::XmlTransform::Instance();
    // The reply file of this thread, the one the parser reads.
    std::string path = Transport::ReplyFilePath("ZRCBResponse.xml");
    // DefaultHandler's callbacks do nothing, so the loop measures reading and parsing without
    // keeping any value.
    xercesc::DefaultHandler empty;
    for (auto _ : state) {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&empty);
        reader->parse(path.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSax2)->Repetitions(7)->ComputeStatistics("best", Best)->ReportAggregatesOnly(true);

const char* kBody = "<cmd action=\"read_units\" />";

void BM_UnitLinkExchange(benchmark::State& state) {
    Transport::HTTPConnection conn(gPeer->host().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(conn.Send(kBody, Transport::CONN_ZRCB));
    state.SetItemsProcessed(state.iterations());
}
// Waiting for the peer uses hardly any CPU time in this thread, so the figures go by the wall
// clock.
BENCHMARK(BM_UnitLinkExchange)->UseRealTime();

// libcurl takes any count other than the full s * n as a write error and aborts the transfer; with
// no callback at all it would print the body to stdout.
size_t Drop(char*, size_t s, size_t n, void*) { return s * n; }

void BM_PlainCurl(benchmark::State& state) {
    CURL* h = curl_easy_init();
    std::string url = "http://" + gPeer->host() + "/html/xml.cgi";
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying the text, so the body must outlive the transfers;
    // a string literal does.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, kBody);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Drop);
    for (auto _ : state) benchmark::DoNotOptimize(curl_easy_perform(h));
    curl_easy_cleanup(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCurl)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/zrm-ulkbench-XXXXXX";
    gDir = mkdtemp(tmpl);
    setenv("ZRM_PROGRAM_DIR", gDir.c_str(), 1);
    std::ofstream(gDir + "/TESK.INI") << "[Install]\r\nDefaultDir=" << gDir << "\r\n";
    // The temporary stream closes at the end of the statement, so the reply is complete on disk
    // before a parse. The path goes by thread, and single-threaded benchmarks run on main's
    // thread, so they find this file.
    std::ofstream(Transport::ReplyFilePath("ZRCBResponse.xml")) << ValueReply();
    gPeer = new zrtest::UnitPeer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gPeer;
    std::filesystem::remove_all(gDir);
    return 0;
}
