#!/usr/bin/env python3
"""Stand-in for system-manager units on loopback.

Serves POST /html/xml.cgi on several addresses at once (one port), answers
each command document with a unit's reply, and records every request body
byte for byte as <record-dir>/<address>/<seq>.req.

Control (GET on the address it concerns):
  /ctl/faults?modes=close,reset,ok   queue fault modes for the next requests
                                     (also huge: 24 MB of blanks after the
                                     reply; bomb: a gzip body of 96 MB)
  /ctl/clear                         empty the queue
  /ctl/set?key=value&...             settings of the unit at that address:
      hist_base, hist_end   first and last sample time of its history log
                            (seconds since 1970; samples every sample_rate)
      hist_page             samples per history page (100)
      hist_gap_every        every n-th sample has no value (0: only the
                            second sample of the log, as a short log shows)
      cfg_points, cfg_page  logged points and points per configuration page
      stall=1               every history and configuration page is the
                            first one again: the pages never end
      io_reverse=1          single-point reads answer in reverse order
      down=1                the unit goes silent: it stops listening and
                            drops the connections it has
      clock                 the unit's clock (seconds since 1970) in read_date_time
      mac, software         hardware address and software text of read_units
      device_name           name of the first device of read_devices
      multi_device_id       device_id of the shared (multi 1) device of read_devices
      monitor_types         comma list: the types of the monitor summary's inputs
      alarms_active, alarms_acked, alarms_cleared
                            refs (comma-separated) of the unit's alarm list:
                            summary, details, acknowledge and clear then
                            work on that list (acknowledge: active to acked,
                            clear: acked to cleared, else error 59), and
                            <record-dir>/<address>/alarms holds it as
                            "ref=state" lines after every change
      device_alarms=n       read_device_alarms lists n active alarms,
                            refs 1000 onwards, named "Alarm <i>"
      schedules             comma list of "id:schedType:desc": the unit keeps
                            these schedules (two entries each) in this order,
                            answers schedule_summary/schedule_detail from them,
                            write_schedule_times replaces the entries of the id
                            it names (an unknown id is refused with error 5)
      holidays=n            with schedules: n holidays, ids 21 onwards, which
                            write_holiday_sch changes (an unknown id: error 5);
                            <record-dir>/<address>/schedules holds both as
                            lines after every change
A value written with write_val is what read_val answers for that point
afterwards; vid 98 reads with statcode 1 (no valid value); a relay at
point 99 refuses write_digi_op (error 5).
POST /ctl/reply with a body: the next request to that address is answered
with that body as it stands (mode canned).
Modes: ok, close (no reply), reset (reset in mid-reply), slow, gzip,
error:<n> (the unit reports error n), http500, pretty, split (an escaped
character falls across two chunks), truncated, malformed.
"""
import argparse
import calendar
import gzip
import html
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
QUEUES = {}
CANNED = {}
SEQ = {}
CONFIG = {}
VALUES = {}
SERVERS = {}
ALARMS = {}
SCHEDULES = {}
RECORD_DIR = "."


def attrs(tag_text):
    return dict(re.findall(r'(\w+)\s*=\s*"([^"]*)"', tag_text))


def items(body, name):
    return [attrs(m) for m in re.findall(r'<%s\s([^>]*)/?>' % name, body)]


def resp(action, error, inner):
    return '<resp action="%s" error="%s">%s</resp>' % (action, error, inner)


def elem(body, name, default="0"):
    m = re.search(r"<%s>([^<]*)</%s>" % (name, name), body)
    return m.group(1) if m else default


def history_reply(a, body, e, cfg):
    rate = int(a.get("sample_rate", "60") or "60") or 60
    base = int(cfg.get("hist_base", "1267949100"))
    end = int(cfg.get("hist_end", str(base + 2 * rate)))
    page = int(cfg.get("hist_page", "100"))
    every = int(cfg.get("hist_gap_every", "0"))
    year = int(elem(body, "year"))
    if year < 100:
        year += 2000
    start = calendar.timegm((year, int(elem(body, "month", "1")), int(elem(body, "day", "1")),
                             int(elem(body, "hour")), int(elem(body, "minute")), int(elem(body, "second"))))
    if cfg.get("stall") == "1":
        start = base
    k = max(0, -(-(start - base) // rate))
    ks = []
    while len(ks) < page and base + k * rate <= end:
        ks.append(k)
        k += 1
    first = base + ks[0] * rate if ks else start
    last = base + ks[-1] * rate if ks else start

    def value(i):
        gap = (i % every == every - 1) if every else i == 1
        return "--" if gap else "%.1f" % (1.5 + 0.5 * i)
    t = time.gmtime(last)
    return ('<resp action="%s" error="%s" real_sample_rate="%d" actual_sample_rate="%d"><name>Case Temp</name>'
            '<daylightsavings>1</daylightsavings><total_number>%d</total_number><starttime><epoch>%d</epoch>'
            '</starttime><stoptime><year>%d</year><month>%d</month><day>%d</day><hour>%d</hour><minute>%d</minute>'
            '<second>%d</second><epoch>%d</epoch></stoptime>%s</resp>'
            % (a.get("action"), e, rate, rate, len(ks), first, t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
               t.tm_sec, last, "".join("<y>%s</y>" % value(i) for i in ks)))


def history_cfg_reply(a, e, cfg):
    points = int(cfg.get("cfg_points", "2"))
    page = int(cfg.get("cfg_page", "2"))
    begin = 0 if cfg.get("stall") == "1" else int(a.get("start_point", "0"))
    out = []
    for idx in range(begin + 1, min(begin + page, points) + 1):
        if idx % 2:
            out.append("<history_cfg><devicename>CC200 Case %d</devicename><name>CC20:Case Temp:%d</name>"
                       "<nodetype>16</nodetype><node>%d</node><mod>1</mod><point>2</point><cid>0</cid><vid>2</vid>"
                       "<hist_index>%d</hist_index><pnum>%d</pnum></history_cfg>" % (idx, idx, idx, idx, idx))
        else:
            out.append("<history_cfg><devicename>CC200 Case %d</devicename><name>Suction</name><nodetype>16</nodetype>"
                       "<node>%d</node><cid>0</cid><vid>3</vid><hist_index>%d</hist_index><pnum>%d</pnum>"
                       "</history_cfg>" % (idx, idx, idx, idx))
    return resp(a.get("action"), e, "<total_list>%d</total_list><total_points>%d</total_points><unit_addr>1</unit_addr>"
                "<unit_name>Store 12</unit_name><timezone>-5</timezone><daylightsavings>1</daylightsavings>"
                "<current_secs>1267949109</current_secs>%s" % (len(out), points, "".join(out)))


def save_alarms(a):
    d = os.path.join(RECORD_DIR, a)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "alarms"), "w") as f:
        for ref in sorted(ALARMS[a]):
            f.write("%d=%s\n" % (ref, ALARMS[a][ref]))


def set_alarms(a, q):
    store = {}
    for state in ("active", "acked", "cleared"):
        for ref in q.get("alarms_" + state, [""])[0].split(","):
            if ref.strip():
                store[int(ref)] = state
    ALARMS[a] = store
    save_alarms(a)


def alarm_store_reply(a, body, error):
    """Answers from the unit's alarm list; None when it has none or the
    command is not one of the list's. Called under LOCK."""
    store = ALARMS.get(a)
    head = re.search(r'<cmd\s([^>]*?)/?>', body)
    if store is None or not head:
        return None
    c = attrs(head.group(1))
    action = c.get("action", "")
    if action == "alarm_summary":
        refs = {st: [r for r in sorted(store) if store[r] == st] for st in ("active", "acked", "cleared")}
        tags = lambda rs: "".join("<ref>%d</ref>" % r for r in rs)
        return resp(action, error, "<active><unacknowledged>%d</unacknowledged><total_active>%d</total_active>%s"
                    "</active><acked><total_acked>%d</total_acked>%s</acked><cleared><total_cleared>%d"
                    "</total_cleared>%s</cleared><total>%d</total>"
                    % (len(refs["active"]), len(refs["active"]), tags(refs["active"]), len(refs["acked"]),
                       tags(refs["acked"]), len(refs["cleared"]), tags(refs["cleared"]), len(store)))
    if action == "alarm_detail":
        ref = int(c.get("current", "0"))
        if ref not in store:
            return resp(action, "12", "")
        st = store[ref]
        return resp(action, error, "<ref>%d</ref><deviceName>Case %d</deviceName><name>Alarm %d</name>"
                    "<addr>3-%d</addr><epoch>%d</epoch><epoch_acked>%d</epoch_acked><epoch_cleared>0</epoch_cleared>"
                    "<active_state>%d</active_state><acked_state>%d</acked_state><cleared_state>%d</cleared_state>"
                    % (ref, ref, ref, ref % 100, 1262304000 + ref * 60, 1262307600 if st != "active" else 0,
                       1 if st == "active" else 0, 1 if st == "acked" else 0, 1 if st == "cleared" else 0))
    if action in ("write_alarm_ack", "write_alarm_clear"):
        ref = int(c.get("ref", "0"))
        if error != "0":
            return resp(action, error, "")
        want = "active" if action == "write_alarm_ack" else "acked"
        if ref not in store:
            return resp(action, "12", "")
        if store[ref] != want:
            return resp(action, "59", "")
        store[ref] = "acked" if action == "write_alarm_ack" else "cleared"
        save_alarms(a)
        word = "acknowledged" if action == "write_alarm_ack" else "cleared"
        return resp(action, error, '<alarm ref="%d">%s</alarm>' % (ref, word))
    return None


def set_schedules(a, cfg):
    """The schedules and holidays a unit keeps, from its settings. Called under LOCK."""
    store = {"order": [], "sched": {}, "holidays": []}
    for i, spec in enumerate(s for s in cfg.get("schedules", "").split(",") if s.strip()):
        sid, stype, desc = (spec.split(":", 2) + ["", ""])[:3]
        entries = [{"on": "06:%02d" % (10 * i), "off": "22:00", "wd": "MTWRF", "hd": "1"},
                   {"on": "07:%02d" % (10 * i), "off": "21:30", "wd": "SA", "hd": "12"}]
        store["order"].append(int(sid))
        store["sched"][int(sid)] = {"type": int(stype or "1"), "desc": desc, "entries": entries}
    for k in range(int(cfg.get("holidays", "0") or "0")):
        store["holidays"].append({"id": 21 + k, "desc": "Holiday %d" % (k + 1), "start": "%02d/12" % (20 + k),
                                  "end": "%02d/12" % (21 + k), "open": "08:00", "close": "12:30"})
    SCHEDULES[a] = store
    save_schedules(a)


def save_schedules(a):
    store = SCHEDULES[a]
    d = os.path.join(RECORD_DIR, a)
    os.makedirs(d, exist_ok=True)
    lines = []
    for sid in store["order"]:
        s = store["sched"][sid]
        lines.append("schedule %d %s: %s" % (sid, s["desc"], " ".join(
            "%s-%s/%s/%s" % (e["on"], e["off"], e["wd"], e["hd"]) for e in s["entries"])))
    for h in store["holidays"]:
        lines.append("holiday %d %s: %s-%s %s-%s" % (h["id"], h["desc"], h["start"], h["end"], h["open"], h["close"]))
    with open(os.path.join(d, "schedules"), "w") as f:
        f.write("".join(l + "\n" for l in lines))


def schedule_store_reply(a, body, error):
    """Answers from the unit's schedules; None when it keeps none or the
    command is not one of theirs. Called under LOCK."""
    store = SCHEDULES.get(a)
    head = re.search(r'<cmd\s([^>]*?)/?>', body)
    if store is None or not head:
        return None
    c = attrs(head.group(1))
    action = c.get("action", "")
    if action == "schedule_summary":
        return resp(action, error, "<sch_count>%d</sch_count>%s" % (len(store["order"]), "".join(
            "<schedule><id>%d</id><desc>%s</desc><status>ON</status></schedule>" % (sid, store["sched"][sid]["desc"])
            for sid in store["order"])))
    if action == "schedule_detail":
        sid = int(c.get("id", "0"))
        s = store["sched"].get(sid)
        if s is None:
            return resp(action, "5", "")
        return resp(action, error, "<id>%d</id><desc>%s</desc><usage>%s</usage><stagger>no</stagger>"
                    "<enable>yes</enable><def_start_time>03/07/10 08:05</def_start_time><def_interval>60"
                    "</def_interval><status>ON</status><sch_number>%d</sch_number><schedType>%d</schedType>%s"
                    % (sid, s["desc"], s["desc"], len(s["entries"]), s["type"], "".join(
                        "<sch_detail><type>Standard</type><on_time>%s</on_time><off_time>%s</off_time>"
                        "<weekdays>%s</weekdays><holidays>%s</holidays></sch_detail>"
                        % (e["on"], e["off"], e["wd"], e["hd"]) for e in s["entries"])))
    if action == "read_holidays":
        return resp(action, error, "<holiday_count>%d</holiday_count>%s" % (len(store["holidays"]), "".join(
            "<holiday><id>%d</id><desc>%s</desc><start>%s</start><end>%s</end><open>%s</open><close>%s</close>"
            "</holiday>" % (h["id"], h["desc"], h["start"], h["end"], h["open"], h["close"])
            for h in store["holidays"])))
    if action == "write_schedule_times":
        sid = int(c.get("id", "0"))
        if error != "0" or sid not in store["sched"]:
            return resp(action, error if error != "0" else "5", "")
        entries = []
        for m in re.findall(r"<sch_detail>(.*?)</sch_detail>", body, re.S):
            on = re.search(r"<on_time><hour>(\d+)</hour><minute>(\d+)</minute></on_time>", m)
            off = re.search(r"<off_time><hour>(\d+)</hour><minute>(\d+)</minute></off_time>", m)
            entries.append({"on": "%02d:%02d" % (int(on.group(1)), int(on.group(2))),
                            "off": "%02d:%02d" % (int(off.group(1)), int(off.group(2))),
                            "wd": elem(m, "weekdays", ""), "hd": elem(m, "holidays", "")})
        store["sched"][sid]["entries"] = entries
        save_schedules(a)
        return resp(action, error, "<status>ok</status>")
    if action == "write_holiday_sch":
        hid = int(c.get("id", "0"))
        h = next((x for x in store["holidays"] if x["id"] == hid), None)
        if error != "0" or h is None:
            return resp(action, error if error != "0" else "5", "")
        part = lambda outer, inner: elem(re.search(r"<%s>(.*?)</%s>" % (outer, outer), body, re.S).group(1), inner)
        h["desc"] = html.unescape(elem(body, "desc", ""))
        h["start"] = "%s/%s" % (part("start", "day"), part("start", "month"))
        h["end"] = "%s/%s" % (part("end", "day"), part("end", "month"))
        h["open"] = "%s:%s" % (part("open", "hour"), part("open", "minute"))
        h["close"] = "%s:%s" % (part("close", "hour"), part("close", "minute"))
        save_schedules(a)
        return resp(action, error, "<status>ok</status>")
    return None


def reply_for(body, error, cfg=None, addr=""):
    cfg = cfg or {}
    head = re.search(r'<cmd\s([^>]*?)/?>', body)
    a = attrs(head.group(1)) if head else {}
    action = a.get("action", "")
    e = error
    if not head:
        m = re.match(r'<(\w+) (\w+)=', body)
        return resp("probe", e, "<unit>ok</unit>")
    if action == "read_val":
        out = []
        for i, v in enumerate(items(body, "val")):
            key = (addr, v["nodetype"], v["node"], v["cid"], v["vid"])
            with LOCK:
                val = VALUES.get(key, "-18.5")
            out.append('<val nodetype="%s" node="%s" cid="%s" vid="%s" statcode="%s" display="%s" '
                       'name="Case &amp; Temp %d">%s</val>'
                       % (v["nodetype"], v["node"], v["cid"], v["vid"], "1" if v["vid"] == "98" else "0", val, i,
                          "nan" if v["vid"] == "99" else val))
        return resp(action, e, "".join(out))
    if action == "write_val":
        if e == "0":
            with LOCK:
                for v in items(body, "val"):
                    VALUES[(addr, v["nodetype"], v["node"], v["cid"], v["vid"])] = "%g" % float(v["set"])
        return resp(action, e, "<val>accepted</val>")
    if action == "alarm_summary":
        return resp(action, e, "<active><unacknowledged>1</unacknowledged><total_active>2</total_active>"
                    "<ref>101</ref><ref>102</ref></active><acked><total_acked>1</total_acked><ref>90</ref></acked>"
                    "<cleared><total_cleared>0</total_cleared></cleared><oldest><time>08:00</time><ref>90</ref></oldest>"
                    "<total>3</total>")
    if action == "alarm_detail":
        return resp(action, e, "<ref>%s</ref><deviceName>Case 1 &lt;A&gt;</deviceName><name>High Temp</name>"
                    "<addr>3-12</addr><epoch>1262304000</epoch><epoch_acked>0</epoch_acked><epoch_cleared>0</epoch_cleared>"
                    "<active_state>1</active_state><acked_state>0</acked_state><cleared_state>0</cleared_state>"
                    "<acknowledgement>none</acknowledgement>" % a.get("current", "0"))
    if action in ("write_alarm_ack", "write_alarm_clear"):
        word = "acknowledged" if action == "write_alarm_ack" else "cleared"
        return resp(action, e, '<alarm ref="%s">%s</alarm>' % (a.get("ref", "0"), word))
    if action == "read_generic_alarms":
        return resp(action, e, '<count>2</count><alarm alarm_id="7">Sensor Failure</alarm><alarm alarm_id="9">High Limit</alarm>')
    if action == "read_alarm_relays":
        return resp(action, e, "<count>1</count><alarm_relay><host>1</host><name>Relay A</name><number>4</number>"
                    "<relay_output><addr>2:1</addr><nodetype>16</nodetype><node>2</node><mod>1</mod><point>3</point>"
                    "<value>On</value></relay_output><enable_input><addr>2:2</addr><nodetype>16</nodetype><node>2</node>"
                    "<mod>2</mod><point>5</point><value>Off</value></enable_input></alarm_relay>")
    if action == "read_device_alarms" and "device_alarms" in cfg:
        n = int(cfg["device_alarms"])
        refs = "".join('<ref name="Alarm %d">%d</ref>' % (i, 1000 + i) for i in range(n))
        return resp(action, e, '<active><total_active>%d</total_active>%s</active>'
                    '<acked><total_acked>0</total_acked></acked><cleared><total_cleared>0</total_cleared></cleared>'
                    % (n, refs))
    if action == "read_device_alarms":
        return resp(action, e, '<active><total_active>1</total_active><ref name="Door">31</ref></active>'
                    '<acked><total_acked>0</total_acked></acked><cleared><total_cleared>1</total_cleared>'
                    '<ref name="Fan">12</ref></cleared>')
    if action == "read_devices":
        name = html.escape(cfg["device_name"], quote=False) if "device_name" in cfg else "Fish &amp; Chips"
        shared = html.escape(cfg.get("multi_device_id", "D4"), quote=False)
        return resp(action, e, '<unit_name>Store 12</unit_name><software>E2 4.02</software><total>2</total>'
                    '<device host="1" filext="0" nodetype="16" addr="12" node="3" mod="0" point="0" multi="0" sect="1">'
                    '<name>%s</name><device_id>D3</device_id><type>CC200</type></device>'
                    '<device host="1" filext="0" nodetype="16" addr="13" node="4" mod="0" point="0" multi="1" sect="1">'
                    '<name>Dairy</name><device_id>%s</device_id></device>' % (name, shared))
    if action == "read_parm_info":
        return resp(action, e, '<parms count="2"><parm dyn_list_name="" tag="SP" unit="F" cid="0" vid="2" '
                    'name="Case Setpoint" min="-40" max="10" default="-18" group="1" exp="0" rw="RW" meas="temp" '
                    'setting="1" type="F"/><parm tag="DT" unit="min" cid="0" vid="7" name="Defrost Time" min="0" '
                    'max="120" default="45" group="2.0" exp="0" rw="R" type="I"/></parms>')
    if action == "read_menu_groups":
        return resp(action, e, "<count>2</count><group><number>1</number><text>Setpoints</text></group>"
                    "<group><number>2</number><text>Defrost</text></group>")
    if action in ("read_inputs", "read_relays", "read_sensors", "read_var_outs"):
        return resp(action, e, "<total_count>2</total_count><host>1</host><legacy>0</legacy><name>Input 1</name>"
                    "<address>1:1:1</address><node>1</node><mod>1</mod><point>1</point><host>1</host><legacy>0</legacy>"
                    "<name>Input 2</name><address>1:1:2</address><node>1</node><mod>1</mod><point>2</point>")
    if action in ("read_input", "read_relay", "read_sensor", "read_var_out"):
        el = {"read_input": "input", "read_relay": "relay", "read_sensor": "sensor", "read_var_out": "output"}[action]
        req_el = {"read_input": "input", "read_relay": "relay", "read_sensor": "sensor", "read_var_out": "var_output"}[action]
        out = []
        for i, p in enumerate(items(body, req_el)):
            if p.get("point") == "99":
                out.append('<%s node="%s" mod="%s" point="%s" error="5"/>' % (el, p["node"], p["mod"], p["point"]))
            else:
                val = ["On", "Off", "3.5"][i % 3]
                out.append('<%s node="%s" mod="%s" point="%s">%s</%s>' % (el, p["node"], p["mod"], p["point"], val, el))
        if cfg.get("io_reverse") == "1":
            out.reverse()
        return resp(action, e, "".join(out))
    if action == "write_digi_op":
        rel = "".join('<relay node="%s" mod="%s" point="%s" op_mode="%s" error="%s">%s</relay>'
                      % (r["node"], r["mod"], r["point"], r["op_mode"], "5" if r["point"] == "99" else "0",
                         "refused" if r["point"] == "99" else "done") for r in items(body, "relay"))
        inp = "".join('<input node="%s" mod="%s" point="%s" op_mode="%s" error="0">done</input>'
                      % (r["node"], r["mod"], r["point"], r["op_mode"]) for r in items(body, "input"))
        return resp(action, e, ("<relays>%s</relays>" % rel if rel else "") + ("<inputs>%s</inputs>" % inp if inp else ""))
    if action == "read_meters":
        return resp(action, e, "<meter><name>Main</name><kwh>1234.5</kwh><kw>12.5</kw><pk>20</pk><pk_epoch>0</pk_epoch>"
                    "<pktm>01:05PM</pktm><pk_reset_epoch>1262304000</pk_reset_epoch><pk_reset_tm>12:30AM</pk_reset_tm>"
                    "<kwh_reset_epoch>0</kwh_reset_epoch><kwh_reset_tm>09:15AM</kwh_reset_tm></meter>")
    if action == "read_units":
        return resp(action, e, "<unit><macAddr>%s</macAddr><software>%s</software></unit>"
                    % (cfg.get("mac", "00:D0:EA:08:12:34"), cfg.get("software", "G 5.1")))
    if action == "read_date_time":
        now = int(cfg.get("clock", "1267949109"))
        t = time.gmtime(now)
        return resp(action, e, "<year>%d</year><month>%d</month><day>%d</day><hour>%d</hour><minute>%d</minute>"
                    "<second>%d</second><timezone>-5</timezone><daylightsavings>1</daylightsavings><epoch>%d</epoch>"
                    % (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, now))
    if action == "start_history_query":
        return resp(action, e, "<query_id>77</query_id>")
    if action == "read_query_status":
        return resp(action, e, "<actual_sample_rate>60</actual_sample_rate>")
    if action == "abort_query":
        return resp(action, e, "")
    if action == "set_inhibit":
        # Operations 0 to 3 are known; any other is refused.
        if a.get("operation", "0") in ("0", "1", "2", "3"):
            return resp(action, e, "<operation>Success</operation>")
        return resp(action, e, '<operation error="5">Failed</operation>')
    if action == "set_monitor_point":
        # The setting comes back as set; a delay above 240 minutes is refused.
        m = re.search(r"<(almhi_limit|almhi_dur|almlo_limit|almlo_dur|def_alm_cond|def_alm_dur|def_delay|"
                      r"dig_alm_cond|dig_alm_dur|clean_delay)>([^<]*)</\1>", body)
        if not m:
            return resp(action, e, "<delay_units>1</delay_units>")
        name, val = m.group(1), m.group(2)
        refused = not name.endswith("limit") and not name.endswith("cond") and float(val) > 240
        return resp(action, e, '<delay_units>1</delay_units><%s%s>%s</%s>'
                    % (name, ' error="2"' if refused else "", val, name))
    if action == "read_monitor_summary":
        types = cfg.get("monitor_types", "temp,digital").split(",") + ["temp", "digital"]
        return resp(action, e, '<unit_name>Store 12</unit_name><software>E2 4.02</software><monitor><input>'
                    '<name>Case 1 Temp</name><type>%s</type><nodetype>16</nodetype><node>1</node><mod>1</mod>'
                    '<point>1</point></input><input><name>Case 1 Defrost</name><type>%s</type><nodetype>16</nodetype>'
                    '<node>1</node><mod>2</mod><point>4</point></input></monitor>' % (types[0], types[1]))
    if action == "read_monitor_detail":
        out = []
        for m in items(body, "monitor"):
            if m.get("point") == "99":
                out.append('<monitor nodetype="%s" node="%s" mod="%s" point="%s" error="14"></monitor>'
                           % (m["nodetype"], m["node"], m["mod"], m["point"]))
                continue
            out.append('<monitor nodetype="%s" node="%s" mod="%s" point="%s"><temp_name>Case Temp</temp_name>'
                       '<temp_value units="F" statcode="0">-10.5</temp_value><temp_alm_state>0</temp_alm_state>'
                       '<almhi_limit units="F">5.0</almhi_limit><almhi_dur units="min">30</almhi_dur>'
                       '<almlo_limit units="F">-30.0</almlo_limit><almlo_dur units="min">30</almlo_dur>'
                       '<inhibit>N/A</inhibit><dig_name>Door</dig_name><dig_value statcode="0">0</dig_value>'
                       '<def_name>Defrost</def_name><def_value statcode="0">1</def_value>'
                       '<defrost_delay units="min">45</defrost_delay><clean_name>Clean</clean_name>'
                       '<clean_value statcode="0">0</clean_value><clean_delay units="min">60</clean_delay></monitor>'
                       % (m["nodetype"], m["node"], m["mod"], m["point"]))
        return resp(action, e, "".join(out))
    if action == "schedule_summary":
        return resp(action, e, "<sch_count>2</sch_count><schedule><id>1</id><desc>Lights</desc><status>ON</status>"
                    "</schedule><schedule><id>2</id><desc>Anti-Sweat</desc><status>OFF</status></schedule>")
    if action == "schedule_detail":
        return resp(action, e, "<id>%s</id><desc>Lights</desc><usage>lights</usage><stagger>no</stagger>"
                    "<enable>yes</enable><def_start_time>03/07/10 08:05</def_start_time><def_interval>60</def_interval>"
                    "<status>ON</status><sch_number>1</sch_number><schedType>1</schedType><sch_detail><type>std</type>"
                    "<on_time>06:30AM</on_time><off_time>10:05PM</off_time><weekdays>MTWTF</weekdays>"
                    "<holidays>1</holidays></sch_detail>" % a.get("id", "0"))
    if action == "read_holidays":
        return resp(action, e, "<holiday_count>1</holiday_count><holiday><id>1</id><desc>Christmas</desc>"
                    "<start>24/12</start><end>26/12</end><open>08:00</open><close>12:30PM</close></holiday>")
    if action in ("write_holiday_sch", "write_schedule_times"):
        return resp(action, e, "<status>ok</status>")
    if action == "read_history":
        return history_reply(a, body, e, cfg)
    if action == "read_history_cfg":
        return history_cfg_reply(a, e, cfg)
    return resp(action, e, "")


def pretty(text):
    first, _, rest = text.partition(">")
    return first + ">" + re.sub(r">\s*<", ">\n  <", rest)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def addr(self):
        return self.connection.getsockname()[0]

    def do_GET(self):
        u = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(u.query)
        with LOCK:
            if u.path == "/ctl/faults":
                QUEUES.setdefault(self.addr(), []).extend(q.get("modes", [""])[0].split(","))
            elif u.path == "/ctl/clear":
                QUEUES[self.addr()] = []
            elif u.path == "/ctl/set":
                CONFIG.setdefault(self.addr(), {}).update({k: v[0] for k, v in q.items()})
                if "alarms_" in u.query:
                    set_alarms(self.addr(), urllib.parse.parse_qs(u.query, keep_blank_values=True))
                if "schedules" in q:
                    set_schedules(self.addr(), CONFIG[self.addr()])
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")
        self.wfile.flush()
        if u.path == "/ctl/set" and q.get("down", [""])[0] == "1":
            server = SERVERS.get(self.addr())
            if server:
                def stop():
                    server.shutdown()
                    server.server_close()
                threading.Thread(target=stop, daemon=True).start()

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        a = self.addr()
        with LOCK:
            down = CONFIG.get(a, {}).get("down") == "1"
        if down:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if self.path.startswith("/ctl/reply"):
            with LOCK:
                CANNED.setdefault(a, []).append(body)
                QUEUES.setdefault(a, []).append("canned")
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
            return
        with LOCK:
            seq = SEQ.get(a, 0)
            SEQ[a] = seq + 1
            q = QUEUES.setdefault(a, [])
            mode = q.pop(0) if q else "ok"
        d = os.path.join(RECORD_DIR, a)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "%04d.req" % seq), "wb") as f:
            f.write(body)
        text = body.decode("latin-1")
        error = "0"
        if mode.startswith("error:"):
            error = mode.split(":", 1)[1]
        if mode == "canned":
            with LOCK:
                reply = CANNED[a].pop(0).decode("latin-1")
        else:
            with LOCK:
                cfg = dict(CONFIG.get(a, {}))
                reply = alarm_store_reply(a, text, error)
                if reply is None:
                    reply = schedule_store_reply(a, text, error)
            if reply is None:
                reply = reply_for(text, error, cfg, a)
        if mode == "pretty":
            reply = pretty(reply)
        if mode == "truncated":
            reply = reply[: len(reply) // 2]
        if mode == "malformed":
            reply = reply.replace("</resp>", "</rsp>")
        data = reply.encode("latin-1")
        if mode == "huge":
            data += b" " * (24 << 20)

        if mode == "close":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        status = 500 if mode == "http500" else 200
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        if mode == "gzip":
            data = gzip.compress(data)
            self.send_header("Content-Encoding", "gzip")
        if mode == "bomb":
            # a few hundred kilobytes that unpack to 96 MB
            data = gzip.compress(data + b" " * (96 << 20), 9)
            self.send_header("Content-Encoding", "gzip")
        if mode in ("split", "slow"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if mode == "split":
                at = data.find(b"&amp;")
                cut = at + 2 if at >= 0 else len(data) // 2
                pieces = [data[:cut], data[cut:]]
            else:
                step = max(1, len(data) // 4)
                pieces = [data[i:i + step] for i in range(0, len(data), step)]
            for p in pieces:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(p), p))
                self.wfile.flush()
                time.sleep(0.25)
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if mode == "reset":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(0.05)
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        self.wfile.write(data)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global RECORD_DIR
    ap = argparse.ArgumentParser()
    ap.add_argument("--addresses", default="127.0.0.2")
    ap.add_argument("--record-dir", required=True)
    ap.add_argument("--ready-file", required=True)
    args = ap.parse_args()
    RECORD_DIR = args.record_dir
    addrs = args.addresses.split(",")
    for _ in range(50):
        servers = []
        try:
            first = Server((addrs[0], 0), Handler)
            servers.append(first)
            port = first.server_address[1]
            for a in addrs[1:]:
                servers.append(Server((a, port), Handler))
            break
        except OSError:
            for s in servers:
                s.server_close()
    else:
        sys.exit("no free port")
    for a, s in zip(addrs, servers):
        SERVERS[a] = s
        threading.Thread(target=s.serve_forever, daemon=True).start()
    tmp = args.ready_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, args.ready_file)
    # Serves until the test that started it is gone.
    parent = os.getppid()
    try:
        while os.getppid() == parent:
            time.sleep(0.5)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
