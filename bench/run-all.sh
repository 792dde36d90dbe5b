#!/usr/bin/env bash
# Builds every benchmark of bench/ and runs them one after the other, then
# prints one line a road: the ratio of the suite's road to the plain one
# beneath it, its aim and whether it holds. Not part of the test command;
# run it before handing in a change that touches a measured road, on a
# machine as quiet as can be had (the load is printed with each line).
#
#   bench/run-all.sh [build folder] [bench name pattern]
#
# The build folder (default: build) must be configured; the benchmarks that
# need a database use <build>/testdb, started here when it is not running
# and stopped again at the end.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
pattern=${2:-.}
case $build in /*) ;; *) build=$here/$build ;; esac

# bench | road | numerator | denominator | aim ("-": none set)
# Numerator and denominator are benchmark names (an extended regex on the
# run name); the ratio is the best (lowest) real time of each (or of the
# medians where a benchmark reports its repetitions only so). A numerator
# "text:<regex>" takes the ratio the benchmark prints itself (the regex's
# first group, from its output).
roads=$(cat <<'EOF'
alarm_push_bench|pushed alarms through the listener / plain TCP server|BM_UnitLinkListener|BM_PlainTcpServer|1.5
alrecv_bench|receiver intake through the store / plain inserts|BM_IntakeViaStore|BM_PlainInserts|-
alrecv_route_bench|routing executor / plain|BM_Executor|BM_Plain|-
alrecv_sm_intake_bench|system-manager alarm intake / plain|BM_Receiver|BM_Plain|-
alview_search_bench|alarm history search into its list / plain read|BM_SearchIntoList|BM_Plain|1.5
commspy_bench|trace window / plain WM_COPYDATA|BM_TraceWindow|BM_PlainCopyData|1.5
gdi_bench|line on an 8-bit DIB section / cairo|BM_GdiLineOnDibSection|BM_CairoLine|2
gdi_bench|FillRect / cairo|BM_GdiFillRect|BM_CairoFillRect|-
gdi_bench|TextOut / pango|BM_GdiTextOut|BM_PangoShowLayout|-
gdi_bench|BitBlt / cairo|BM_GdiBitBlt|BM_CairoPaintSurface|-
histview_load_bench|log loading / plain Connector/C|BM_LoadHistview|BM_LoadPlain|1.5
histview_paint_bench|log curves paint / plain|BM_PaintHistview|BM_PaintPlain|-
ipdrv2_line_bench|line driver request / plain TCP ping-pong|BM_LineRequest|BM_TcpPingPong|-
ipdrv2_line_bench|line driver bus return / plain TCP ping-pong|BM_BusReturn|BM_TcpPingPong|-
linkframe_bench|link frame round trip / plain copy with CRC|BM_FrameRoundTrip|BM_PlainCopyWithCrc|-
listview_bench|list view insert / list box add|BM_ListViewInsert|BM_ListBoxAdd|-
live_data_bench|live data pass / plain libcurl|BM_LivePass|BM_PlainCurl|-
logexport_bench|manual log export of a year / plain client|BM_YearExportZR32/3_of_3|BM_YearExportPlain/3_of_3|1.5
logexport_bench|automatic log export of a year / plain client|BM_YearExportAutomatic/3_of_3|BM_YearExportPlain/3_of_3|1.5
profile_bench|GetPrivateProfileString / plain read and scan|BM_GetPrivateProfileString|BM_PlainReadAndScan|1.5
profile_bench|WritePrivateProfileString / plain write, sync, rename|BM_WritePrivateProfileString|BM_PlainWriteSyncRename|-
sclogcollect_bench|system-manager log collection / fresh connections|BM_CollectZR32|BM_CollectPlainFresh|3
sclogcollect_bench|system-manager log collection / one connection|BM_CollectZR32|BM_CollectPlain|-
suite_alarm_bench|pushed alarm to mail through the suite / plain libcurl (as printed)|text:ratio ([0-9.]+)||-
sync_bench|events / plain condition variable|BM_EventPingPong|BM_PlainCondvarPingPong|-
sync_bench|named mutex wait and release / plain robust mutex|BM_NamedMutexWaitRelease|BM_PlainRobustMutex|-
table_alarlist_bench|alarm list insert / plain|BM_InsertZR32|BM_InsertPlain|1.3
table_alarlist_bench|alarm list count / plain|BM_CountZR32|BM_CountPlain|1.3
table_alarlist_bench|alarm list acknowledge / plain|BM_AcknowledgeZR32|BM_AcknowledgePlain|1.3
table_texts_bench|text look-up / plain prepared select|BM_LookupZR32|BM_LookupPlainPrepared|1.3
table_zr2log_bench|log samples / plain|BM_SamplesZR32|BM_SamplesPlain|1.3
table_zr2log_bench|collection state / plain|BM_CollectionStateZR32|BM_CollectionStatePlain|1.3
table_zrlog_bench|log store / plain|BM_StoreZR32|BM_StorePlain|1.3
trace_bench|trace on / bare WM_COPYDATA|BM_TraceOn|BM_BareCopyData|-
unitlink_bench|reply parsing / plain SAX|BM_ResponseParser|BM_PlainSax2|1.5
unitlink_bench|unit exchange / plain libcurl|BM_UnitLinkExchange|BM_PlainCurl|-
vuvud_view_bench|batched picture repaint / plain|BM_RepaintViewBatched|BM_RepaintPlain|1.2
vuvud_view_bench|picture repaint point by point / plain|BM_RepaintViewEach|BM_RepaintPlain|-
win_bench|SendMessage round trip / socket round trip|BM_SendMessageRoundTrip|BM_SocketRoundTrip|-
win_bench|PostMessage / socket writes|BM_PostMessage|BM_SocketWrites|1.3
zr2logc_merge_bench|collector decode and merge / plain inserts|BM_CollectorDecodeAndMerge|BM_PlainDecodeAndInsert|1.5
zr32_db_bench|record walk / plain|BM_BaseWalk1000|BM_PlainWalk1000|-
zr32_db_bench|record get / plain|BM_BaseGetOne|BM_PlainGetOne|-
zrascan_bench|scan insert / plain|BM_InsertZR32|BM_InsertPlain|1.3
zrascan_bench|scan read / plain|BM_ReadZR32|BM_ReadPlain|1.3
zrcb_bargraph_bench|bar graph paint / plain|BM_PaintBarGraph|BM_PaintPlain|-
zrcb_lists_bench|parameter lists of 2048 rows / bare store|BM_ZrcbListsOf2048Rows|BM_BareStoreOfTheSameRecords|-
zrcd32_bench|requests through the dispatcher / straight to the line driver|BM_ClientsThroughTheDispatcher|BM_ClientsStraightToTheLineDriver|-
zrserv32_bench|structure server add-get-delete / plain socket exchanges|BM_ZRServ32AddGetDelete|BM_PlainSocketThreeExchanges|-
EOF
)

benches=$(printf '%s\n' "$roads" | cut -d'|' -f1 | sort -u | grep -E -- "$pattern")
# Benchmarks of bench/ that the table does not name yet: run and listed too.
for f in "$here"/bench/*_bench.cpp; do
    b=$(basename "$f" .cpp)
    printf '%s\n' "$roads" | cut -d'|' -f1 | grep -qx "$b" || { echo "$b" | grep -qE -- "$pattern" && benches="$benches
$b"; }
done

[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || { echo "run-all: $build is not a configured build folder" >&2; exit 2; }
echo "run-all: building $(echo "$benches" | wc -l) benchmarks in $build" >&2
# shellcheck disable=SC2086
cmake --build "$build" -j "${BENCH_JOBS:-8}" --target $benches >"$build/bench-build.log" 2>&1 ||
    { echo "run-all: the build failed, see $build/bench-build.log" >&2; exit 2; }

started_db=0
if ! bash "$here/scripts/db.sh" status "$build/testdb" >/dev/null 2>&1; then
    bash "$here/scripts/db.sh" start "$build/testdb" >"$build/bench-db.log" 2>&1 && started_db=1
fi
export ZRM_TEST_DB_INI="$build/testdb/DATABASE.INI"

out=$(mktemp -d /tmp/zrm-runall-XXXXXX)
trap 'rm -rf "$out"; [ $started_db = 1 ] && bash "$here/scripts/db.sh" stop "$build/testdb" >/dev/null 2>&1' EXIT

for b in $benches; do
    exe=$(find "$build/bench" -maxdepth 2 -type f -name "$b" -perm -u+x | head -n 1)
    if [ -z "$exe" ]; then echo "run-all: $b not built" >&2; continue; fi
    echo "run-all: $b (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    (cd "$build" && timeout "${BENCH_TIMEOUT:-900}" "$exe" --benchmark_out="$out/$b.json" --benchmark_out_format=json \
        >"$out/$b.txt" 2>&1)
    echo "$?" >"$out/$b.rc"
    cut -d' ' -f1 /proc/loadavg >"$out/$b.load"
done

ROADS=$roads python3 - "$out" "$benches" <<'PY'
import json, os, re, sys
out, wanted = sys.argv[1], set(sys.argv[2].split())
rows = [l.split("|") for l in os.environ["ROADS"].splitlines() if l.strip()]
named = {r[0] for r in rows}
rows += [[b, "(no road named in run-all.sh)", "", "", "-"] for b in sorted(wanted - named)]
held = failed = 0
for bench, road, num, den, aim in rows:
    if bench not in wanted:
        continue
    load = open(os.path.join(out, bench + ".load")).read().strip() if os.path.exists(os.path.join(out, bench + ".load")) else "?"
    rc = open(os.path.join(out, bench + ".rc")).read().strip() if os.path.exists(os.path.join(out, bench + ".rc")) else "?"
    best = {}
    try:
        data = json.load(open(os.path.join(out, bench + ".json")))
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") not in ("best", "min", "median"):
                continue
            name = b.get("run_name", b["name"])
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}.get(b.get("time_unit", "ns"), 1)
            t = b["real_time"] * scale
            best[name] = min(best.get(name, t), t)
    except (OSError, ValueError):
        pass
    def pick(rx):
        ts = [t for n, t in best.items() if rx and re.match("^" + rx + "(/|_|$)", n)]
        return min(ts) if ts else None
    if num.startswith("text:"):
        try:
            m = re.search(num[5:], open(os.path.join(out, bench + ".txt"), errors="replace").read())
        except OSError:
            m = None
        a, b = (float(m.group(1)), 1.0) if m else (None, None)
    else:
        a, b = pick(num), pick(den)
    if a is None or b is None or b == 0:
        verdict = "no figure (exit %s)" % rc
        ratio = "-"
        failed += aim != "-"
    else:
        r = a / b
        ratio = "%.2f" % r
        if aim == "-":
            verdict = "no aim set"
        elif r <= float(aim):
            verdict = "holds"
            held += 1
        else:
            verdict = "SHORT"
            failed += 1
    print("%-22s %-66s ratio %6s  aim %4s  %-18s load %s at its end" % (bench, road[:66], ratio, aim, verdict, load))
print("run-all: %d roads within their aims, %d short of them or without a figure" % (held, failed))
PY
