// Link frames encoded and decoded per second, against a plain copy of the
// same telegram bytes with their CRC, in one run. The ratio is
// BM_FrameRoundTrip time / BM_PlainCopyWithCrc time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "LinkFrame.h"

namespace {

// Measures a telegram's way through the link layer: Telegram builds the bytes, EncodeFrame turns
// them into a frame, and LinkProtocol takes that frame in with CountingLine as its hooks. The
// hooks stand for a line that is connected, has nothing to send and drops what is written, so no
// socket or timer enters the time. The second benchmark works on the same bytes without any
// framing.
struct CountingLine : ipdrv2::LinkHooks {
    size_t delivered = 0;
    void WriteFrame(const uint8_t*, size_t) override {}
    bool Connected() override { return true; }
    uintptr_t TakeNext(uint8_t*) override { return 0; }
    bool AfterSend(uintptr_t) override { return true; }
    void FreeElement(uintptr_t) override {}
    void DropUnit() override {}
    void StartAckTimer(uint8_t) override {}
    void CancelAckTimer() override {}
    bool Deliver(const uint8_t*, size_t n) override {
        delivered += n;
        return true;
    }
};

// The two leading bytes hold the length, high byte first, and count only the payload: 548 gives
// 0x02, 0x24 and a vector of 550 bytes. The fixed seed gives both benchmarks the same payload.
std::vector<uint8_t> Telegram(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> t(n + 2);
    t[0] = static_cast<uint8_t>(n >> 8);
    t[1] = static_cast<uint8_t>(n);
    for (size_t i = 2; i < t.size(); ++i) t[i] = static_cast<uint8_t>(rng());
    return t;
}

void BM_FrameRoundTrip(benchmark::State& st) {
    auto t = Telegram(static_cast<size_t>(st.range(0)));
    std::vector<uint8_t> buf(ipdrv2::kSendBufferSize);
    CountingLine line;
    ipdrv2::LinkProtocol p(line, false, 9600);
    uint8_t seq = 17;
    for (auto _ : st) {
        size_t n = ipdrv2::EncodeFrame(ipdrv2::kFrameData, seq, t.data(), false, buf.data());
        p.Receive(buf.data(), n);
        seq = ipdrv2::NextSequence(seq);
    }
    benchmark::DoNotOptimize(line.delivered);
    st.SetItemsProcessed(st.iterations());
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}

// The same bytes copied twice (out and in) with a CRC over each copy.
void BM_PlainCopyWithCrc(benchmark::State& st) {
    auto t = Telegram(static_cast<size_t>(st.range(0)));
    std::vector<uint8_t> a(t.size()), b(t.size());
    uint16_t crc = 0;
    for (auto _ : st) {
        std::memcpy(a.data(), t.data(), t.size());
        // Both CRCs are folded into one value that goes to DoNotOptimize after the loop, which
        // keeps the compiler from dropping the work.
        crc ^= ipdrv2::Crc16(a.data(), a.size());
        std::memcpy(b.data(), a.data(), a.size());
        crc ^= ipdrv2::Crc16(b.data(), b.size());
        benchmark::DoNotOptimize(b.data());
    }
    benchmark::DoNotOptimize(crc);
    st.SetItemsProcessed(st.iterations());
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}

}  // namespace

BENCHMARK(BM_FrameRoundTrip)->Arg(16)->Arg(548);
BENCHMARK(BM_PlainCopyWithCrc)->Arg(16)->Arg(548);
BENCHMARK_MAIN();
