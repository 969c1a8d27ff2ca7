// The analytics dashboard: the log server's kept reports read as a game team reads them.
//   GET /dashboard             the page (charts drawn with the system's Chart.js)
//   GET /dashboard/chart.js    Chart.js as Debian installs it (the "dashboard" setting "chart_js")
//   GET /api/stats             the numbers behind every chart (JSON, computed in SQL); filters
//                              from, to (received time, ms since 1970, to exclusive), app_id,
//                              device; compare=A,B puts two time ranges (FROM..TO, either side
//                              may be left out) or two app ids side by side
// HTTPS only, like the other pages a browser opens.
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "devserver/Service.h"

namespace devserver {
namespace {

// Which reports one set of numbers covers.
struct Filter {
  // Inclusive, while `to` is exclusive, so two adjoining ranges such as 0..5000 and 5000..9000
  // share no report.
  std::int64_t from = 0;
  // The largest 64-bit value stands for "no upper limit". Stats compares against this same value
  // to report an open end, so change both together.
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  // Compared for equality with the report's own app_id parameter; left empty, the SQL lets every
  // app through. `device` works the same way.
  std::string appId;
  std::string device;
};

// A whole number written in decimal digits only (no sign, at most 15 digits); NULL is not one.
std::string Whole(const std::string& column) {
  // The first GLOB demands a leading digit, which also refuses empty text; the second refuses text
  // with a non-digit anywhere. "12" passes, "1a" and "-3" do not. The 15-digit cap keeps the later
  // CAST to INTEGER well inside 64 bits. For a NULL column the whole test yields NULL rather than
  // false, so its user must fold that to 0, as the coalesce in ReportsSql does.
  return "(" + column + " GLOB '[0-9]*' AND NOT " + column + " GLOB '*[^0-9]*' AND length(" + column + ") <= 15)";
}
// Like Whole, but with at most one decimal point, which may not come first: "12.5" and "7" pass,
// ".5", "1.2.3" and "1e3" do not. Text that passes can be cast to REAL without a part of it being
// dropped.
std::string Real(const std::string& column) {
  return "(" + column + " GLOB '[0-9]*' AND NOT " + column + " GLOB '*[^0-9.]*' AND " + column +
         " NOT GLOB '*.*.*' AND length(" + column + ") <= 20)";
}

// The kept log reports in the filter's time range, their parameters pivoted into columns, and
// those whose funnel values are in form ("ok"). A report is rejected when its stored
// parameters are not a list of pairs, it names no event or device, or a point the dashboard
// reads carries a value out of form. ?1 from, ?2 to, ?3 app id, ?4 device ('' for any).
std::string ReportsSql() {
  // The fields a run_end report must carry. They are checked as text here because the `runs` step
  // casts them to numbers, and SQLite's CAST turns unreadable text into 0 instead of failing. A
  // missing field makes the chain NULL or false, and both reject the report.
  const std::string runEnd = Whole("level") + " AND " + Whole("game_type") +
                             " AND result IN ('won', 'failed', 'abandoned') AND " + Real("seconds") + " AND " +
                             Whole("steps") + " AND " + Whole("best_combo") + " AND " + Whole("gold_spent");
  // The gold amount must be in form too, although `revs` keeps just the device, game type, level
  // and choice; a revive without it is rejected and so missing from the funnel's revive counts.
  const std::string revive = Whole("level") + " AND " + Whole("game_type") +
                             " AND choice IN ('gold', 'free', 'declined') AND " + Whole("gold");
  // Stored text that is not a JSON array becomes NULL in `base`: the row still counts as a report,
  // but json_each gets nothing malformed to parse. `kv` has one row per pair, with values cast to
  // text so that 5 and "5" pass the same form checks. `rep` folds them back into one row per
  // report; if a key is repeated, max picks the greatest text, so "9" beats "10". App and device
  // can be filtered no earlier than `chosen`, since they are parameters themselves. An event the
  // CASE does not name passes with any parameters.
  return "WITH base AS MATERIALIZED ("
         "  SELECT id, CASE WHEN json_valid(fields) AND json_type(fields) = 'array' THEN fields END AS fields"
         "  FROM events WHERE service = 'log' AND path = '/api/client_log' AND received_ms >= ?1 AND received_ms < ?2),"
         " kv AS MATERIALIZED ("
         "  SELECT b.id,"
         "   CASE WHEN p.type = 'array' THEN json_extract(p.value, '$[0]') END AS k,"
         "   CASE WHEN p.type = 'array' THEN CAST(json_extract(p.value, '$[1]') AS TEXT) END AS v"
         "  FROM base b, json_each(b.fields) p WHERE b.fields IS NOT NULL),"
         " rep AS MATERIALIZED ("
         "  SELECT id,"
         "   max(CASE WHEN k = 'event' THEN v END) AS event,"
         "   max(CASE WHEN k = 'app_id' THEN v END) AS app_id,"
         "   max(CASE WHEN k = 'device_id' THEN v END) AS device,"
         "   max(CASE WHEN k = 'level' THEN v END) AS level,"
         "   max(CASE WHEN k = 'game_type' THEN v END) AS game_type,"
         "   max(CASE WHEN k = 'result' THEN v END) AS result,"
         "   max(CASE WHEN k = 'seconds' THEN v END) AS seconds,"
         "   max(CASE WHEN k = 'steps' THEN v END) AS steps,"
         "   max(CASE WHEN k = 'best_combo' THEN v END) AS best_combo,"
         "   max(CASE WHEN k = 'gold_spent' THEN v END) AS gold_spent,"
         "   max(CASE WHEN k = 'choice' THEN v END) AS choice,"
         "   max(CASE WHEN k = 'gold' THEN v END) AS gold"
         "  FROM kv GROUP BY id),"
         " chosen AS MATERIALIZED ("
         "  SELECT * FROM rep WHERE (?3 = '' OR app_id = ?3) AND (?4 = '' OR device = ?4)),"
         " ok AS MATERIALIZED ("
         "  SELECT * FROM chosen WHERE coalesce(event, '') <> '' AND coalesce(device, '') <> '' AND"
         "   coalesce(CASE event"
         "    WHEN 'run_end' THEN " + runEnd +
         "    WHEN 'revive' THEN " + revive +
         "    WHEN 'session_start' THEN " + Whole("level") + " AND " + Whole("game_type") +
         "    WHEN 'level_start' THEN " + Whole("level") +
         "    WHEN 'prop1_use' THEN " + Whole("level") +
         "    WHEN 'prop2_use' THEN " + Whole("level") +
         "    ELSE 1 END, 0)),"
         " runs AS MATERIALIZED ("
         "  SELECT id, device, CAST(game_type AS INTEGER) AS gt, CAST(level AS INTEGER) AS lv, result,"
         "   CAST(seconds AS REAL) AS secs, CAST(best_combo AS INTEGER) AS combo, CAST(gold_spent AS INTEGER) AS gold"
         "  FROM ok WHERE event = 'run_end'),"
         " revs AS MATERIALIZED ("
         "  SELECT device, CAST(game_type AS INTEGER) AS gt, CAST(level AS INTEGER) AS lv, choice"
         "  FROM ok WHERE event = 'revive'),"
         " starts AS MATERIALIZED (SELECT DISTINCT device, gt, lv FROM runs),"
         " seq AS ("
         "  SELECT device, event, CASE WHEN event = 'run_end' THEN CAST(seconds AS REAL) ELSE 0 END AS secs,"
         "   sum(event = 'session_start') OVER (PARTITION BY device ORDER BY id) AS sn"
         "  FROM ok WHERE event IN ('session_start', 'run_end')),"
         " sessions AS (SELECT device, sn, sum(secs) AS len FROM seq WHERE sn > 0 GROUP BY device, sn) ";
}

// One statement, its rows tagged by what they hold (columns c1... by tag):
//   total     reports, rejected, players, sessions, runs
//   funnel    game type, level, started, won, failed, abandoned, runs, revived gold, revived free,
//             declined, dropped (started and not the next level)
//   combo     bucket start, runs (finished runs by best combo, buckets of 10)
//   session   bucket start (s), sessions (played seconds, buckets of 60)
//   level     level, shield uses, flash-run uses, gold spent
std::string StatsSql() {
  // Each arm of the UNION must give 12 columns, the tag and 11 values, hence the padding zeros; a
  // new column means widening all arms. The sub-selects are there because SQLite refuses an ORDER
  // BY directly inside an arm. `rejected` adds the reports that yielded no pairs to the chosen
  // ones that failed the form check. Funnel outcomes count distinct devices: one that fails twice
  // and then wins a level adds 1 to started, 1 to failed, 1 to won and 3 to runs.
  return ReportsSql() +
         "SELECT 'total', (SELECT count(*) FROM base),"
         "  (SELECT count(*) FROM base WHERE fields IS NULL OR id NOT IN (SELECT id FROM rep))"
         "   + (SELECT count(*) FROM chosen) - (SELECT count(*) FROM ok),"
         "  (SELECT count(DISTINCT device) FROM ok), (SELECT count(*) FROM ok WHERE event = 'session_start'),"
         "  (SELECT count(*) FROM runs), 0, 0, 0, 0, 0, 0"
         " UNION ALL SELECT * FROM ("
         "  SELECT 'funnel', r.gt, r.lv, count(DISTINCT r.device),"
         "   count(DISTINCT CASE WHEN r.result = 'won' THEN r.device END),"
         "   count(DISTINCT CASE WHEN r.result = 'failed' THEN r.device END),"
         "   count(DISTINCT CASE WHEN r.result = 'abandoned' THEN r.device END),"
         "   count(*),"
         "   (SELECT count(DISTINCT v.device) FROM revs v WHERE v.gt = r.gt AND v.lv = r.lv AND v.choice = 'gold'),"
         "   (SELECT count(DISTINCT v.device) FROM revs v WHERE v.gt = r.gt AND v.lv = r.lv AND v.choice = 'free'),"
         "   (SELECT count(DISTINCT v.device) FROM revs v WHERE v.gt = r.gt AND v.lv = r.lv AND v.choice = 'declined'),"
         "   (SELECT count(*) FROM starts s WHERE s.gt = r.gt AND s.lv = r.lv AND NOT EXISTS"
         "     (SELECT 1 FROM starts n WHERE n.device = s.device AND n.gt = s.gt AND n.lv = s.lv + 1))"
         "  FROM runs r GROUP BY r.gt, r.lv ORDER BY r.gt, r.lv)"
         " UNION ALL SELECT * FROM ("
         "  SELECT 'combo', combo / 10 * 10 AS b, count(*), 0, 0, 0, 0, 0, 0, 0, 0, 0"
         "  FROM runs WHERE result IN ('won', 'failed') GROUP BY b ORDER BY b)"
         " UNION ALL SELECT * FROM ("
         "  SELECT 'session', CAST(len / 60 AS INTEGER) * 60 AS b, count(*), 0, 0, 0, 0, 0, 0, 0, 0, 0"
         "  FROM sessions GROUP BY b ORDER BY b)"
         " UNION ALL SELECT * FROM ("
         "  SELECT 'level', lv, sum(ev = 'prop1_use'), sum(ev = 'prop2_use'), sum(gold), 0, 0, 0, 0, 0, 0, 0"
         "  FROM (SELECT CAST(level AS INTEGER) AS lv, event AS ev,"
         "         CASE WHEN event = 'run_end' THEN CAST(gold_spent AS INTEGER) ELSE 0 END AS gold"
         "        FROM ok WHERE event IN ('prop1_use', 'prop2_use', 'run_end'))"
         "  GROUP BY lv ORDER BY lv)";
}

// Turns two counts into a share of 1, which the page multiplies by 100 for its table and plots on
// a 0 to 1 axis.
double Ratio(std::int64_t part, std::int64_t whole) {
  // The casts avoid integer division, which would make 3 of 4 come out as 0 instead of 0.75. A
  // zero or negative whole gives 0.0, since NaN or infinity has no form in JSON.
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Runs the one statement for a filter and sorts its tagged rows into the JSON the page draws. With
// compare it is called once per side, so whatever it adds to the result appears on both sides.
Json Stats(Store& store, const Filter& f) {
  // Built on the first call and reused; C++ makes that initialisation safe when several requests
  // arrive at once. This works because the text does not depend on the filter, whose values are
  // bound as parameters.
  static const std::string sql = StatsSql();
  // The order here must match ?1 to ?4 in ReportsSql: from, to, app id, device.
  const auto rows = store.Query(sql, {f.from, f.to, f.appId, f.device});
  Json filter{{"from", f.from}, {"to", f.to}, {"app_id", f.appId}, {"device", f.device}};
  // An open end is sent as null: the page's language holds numbers as doubles, exact for whole
  // numbers up to 2^53, so the 64-bit maximum would be rounded there.
  if (f.to == std::numeric_limits<std::int64_t>::max()) filter["to"] = nullptr;
  Json out{{"filter", std::move(filter)}};
  // Made as arrays up front so that a range without runs gives [] and not null; the page calls map
  // and loops on these without checking.
  Json funnel = Json::array(), combo = Json::array(), sessions = Json::array(), levels = Json::array();
  for (const DbRow& row : rows) {
    // Column 0 is the tag, so c(1) below is the column the comment on StatsSql calls c1.
    const std::string tag = Store::Text(row[0]);
    const auto c = [&row](std::size_t i) { return Store::Int(row[i]); };
    // This arm selects from no table, so its row comes back even when no report matches, and the
    // five totals are present in each answer.
    if (tag == "total") {
      out["reports"] = c(1);
      out["rejected"] = c(2);
      out["players"] = c(3);
      out["sessions"] = c(4);
      out["runs"] = c(5);
    } else if (tag == "funnel") {
      // `started` comes from run_end reports, not level_start, so a player who began a level but
      // reported no end is not in it. Column 11, the devices with no run on level + 1 of the same
      // game type, goes out just as a share: with 40 started, 30 won and 10 dropped, win_rate is
      // 0.75 and drop_off 0.25. On the highest level played the drop-off is therefore 1. The
      // page's `columns` list reads these keys by name.
      funnel.push_back(Json{{"game_type", c(1)},       {"level", c(2)},        {"started", c(3)},
                            {"won", c(4)},             {"failed", c(5)},       {"abandoned", c(6)},
                            {"runs", c(7)},            {"revived_gold", c(8)}, {"revived_free", c(9)},
                            {"revive_declined", c(10)}, {"win_rate", Ratio(c(4), c(3))},
                            {"drop_off", Ratio(c(11), c(3))}});
    } else if (tag == "combo") {
      // Both ends are inclusive: a best combo of 37 gives 37 / 10 * 10 = 30 in integer division
      // and lands in 30 to 39. Abandoned runs are left out by the query. Buckets without runs have
      // no row, so the chart's labels can skip values.
      combo.push_back(Json{{"from", c(1)}, {"to", c(1) + 9}, {"runs", c(2)}});
    } else if (tag == "session") {
      // Here `to_s` is exclusive: 90 played seconds fall in 60 to 120, and exactly 120 in the next
      // bucket. A session is numbered by a running count of the device's session_start reports in
      // id order, so start, 40 s run, 50 s run, start gives sessions of 90 and 0 seconds. Runs
      // ahead of the first start within the range have number 0 and are dropped from this chart,
      // though they still count as runs.
      sessions.push_back(Json{{"from_s", c(1)}, {"to_s", c(1) + 60}, {"sessions", c(2)}});
    } else if (tag == "level") {
      // shield_uses counts prop1_use events and flash_run_uses counts prop2_use events. Rows are
      // grouped by level alone, so the same level number in different game types shares one row,
      // unlike in the funnel.
      levels.push_back(Json{{"level", c(1)}, {"shield_uses", c(2)}, {"flash_run_uses", c(3)}, {"gold_spent", c(4)}});
    }
  }
  out["funnel"] = std::move(funnel);
  out["best_combo"] = std::move(combo);
  out["session_length"] = std::move(sessions);
  out["levels"] = std::move(levels);
  return out;
}

// A parameter's value as a time in ms; none (with `error` set) when it is not one.
std::optional<std::int64_t> Millis(const std::string& name, const std::string& text, std::string& error) {
  // stoll stops quietly at the first character it can't read, so the count of characters used is
  // what reveals trailing text.
  std::size_t used = 0;
  long long value = -1;
  try {
    value = std::stoll(text, &used);
  } catch (...) {
    // Reached for text without a number and for one too large for 64 bits. `value` is still -1
    // then, so the test below refuses both.
    used = 0;
  }
  // "12x" is refused because 2 of 3 characters were used, "-5" because it is negative. stoll would
  // accept a leading plus, so that needs its own check.
  if (text.empty() || used != text.size() || value < 0 || text[0] == '+') {
    error = name + " must be a time in ms since 1970 (a whole number from 0), not \"" + text + "\"";
    return std::nullopt;
  }
  return value;
}

// The filters of a /api/stats request, or the reason they are refused.
struct Parsed {
  // Also the starting point for each side of a comparison.
  Filter filter;
  // Empty when no comparison was asked for, two entries when one was parsed in full. After an
  // error it may hold just the first side.
  std::vector<std::pair<std::string, Filter>> compare;  // label, filter
  // Empty means the request was accepted. Check it before using the other fields, which may be
  // half filled otherwise.
  std::string error;
};

// Checks names first, then the plain filters, then compare, because each compare side is copied
// from the finished filter. The first problem found ends the parse with its message in `error`.
Parsed ParseStatsQuery(const Request& req) {
  Parsed p;
  std::map<std::string, std::string> values;
  for (const auto& [name, value] : ParseFields(QueryOf(req.target))) {
    // Refusing unknown names keeps a typo such as "form" for "from" from returning unfiltered
    // numbers that look filtered.
    if (name != "from" && name != "to" && name != "app_id" && name != "device" && name != "compare") {
      p.error = "unknown parameter \"" + name + "\" (from, to, app_id, device, compare)";
      return p;
    }
    // emplace leaves the first value in place and reports the clash, so a repeated name is refused
    // rather than one of its values being picked.
    if (!values.emplace(name, value).second) {
      p.error = "parameter \"" + name + "\" is given twice";
      return p;
    }
  }
  Filter& f = p.filter;
  if (values.count("from")) {
    // On failure Millis has already written the message into p.error, so returning p is enough. An
    // empty "from=" is refused as well, while an empty app_id or device counts as not given.
    if (auto v = Millis("from", values["from"], p.error)) f.from = *v; else return p;
  }
  if (values.count("to")) {
    if (auto v = Millis("to", values["to"], p.error)) f.to = *v; else return p;
  }
  // Equal bounds are let through and simply match nothing, because `to` is exclusive.
  if (f.from > f.to) {
    p.error = "from is after to";
    return p;
  }
  f.appId = values.count("app_id") ? values["app_id"] : "";
  f.device = values.count("device") ? values["device"] : "";
  if (!values.count("compare")) return p;
  const std::string& list = values["compare"];
  const std::size_t comma = list.find(',');
  // Exactly one comma is needed, so "A" and "A,B,C" are both refused, and an app id that contains
  // a comma cannot be compared.
  if (comma == std::string::npos || list.find(',', comma + 1) != std::string::npos) {
    p.error = "compare takes two items A,B (each FROM..TO or an app id), not \"" + list + "\"";
    return p;
  }
  // A comma at the very end is fine for substr, which gives an empty string there; the check below
  // catches it.
  for (const std::string& item : {list.substr(0, comma), list.substr(comma + 1)}) {
    if (item.empty()) {
      p.error = "compare has an empty item in \"" + list + "\"";
      return p;
    }
    // Each side inherits the plain filters: a device filter narrows both time ranges, and from and
    // to still apply when two app ids are compared.
    Filter side = f;
    // Two dots are what mark an item as a time range. An item without them is taken as an app id,
    // so a single number such as "5000" is an app id, not a time.
    if (const std::size_t dots = item.find(".."); dots != std::string::npos) {
      const std::string from = item.substr(0, dots), to = item.substr(dots + 2);
      // The outer from and to are dropped here, so a side left out means unbounded: with
      // from=1000, the item "..5000" covers 0 to 5000, not 1000 to 5000.
      side.from = 0;
      side.to = std::numeric_limits<std::int64_t>::max();
      // An omitted bound must skip Millis, which refuses empty text.
      if (!from.empty()) {
        if (auto v = Millis("compare's from", from, p.error)) side.from = *v; else return p;
      }
      if (!to.empty()) {
        if (auto v = Millis("compare's to", to, p.error)) side.to = *v; else return p;
      }
      if (side.from > side.to) {
        p.error = "compare's range \"" + item + "\" ends before it starts";
        return p;
      }
    } else {
      // Replaces the outer app_id for this side, so giving both parameters leaves compare's value
      // in force.
      side.appId = item;
    }
    // The item's own text serves as the label, which the page shows as the heading of that side.
    p.compare.emplace_back(item, side);
  }
  return p;
}

// Returns the file's bytes unchanged, or nothing when it cannot be opened. An empty file gives an
// empty string, which the caller serves as a normal answer.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  return text.str();
}

// The page: filters, the summary, the funnel table (each figure in a cell with a data-key, so a
// test reads what was drawn) and the charts. Chart.js missing leaves the tables standing.
const char* const kPage = R"HTML(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Stepfight dashboard</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body { font: 14px/1.4 "DejaVu Sans", sans-serif; margin: 16px 24px; color: #1d2330; background: #f6f7f9; }
h1 { font-size: 20px; margin: 0 0 8px; } h2 { font-size: 16px; margin: 18px 0 6px; }
form { display: flex; flex-wrap: wrap; gap: 10px; align-items: end; margin-bottom: 10px; }
label { display: flex; flex-direction: column; font-size: 12px; color: #4a5262; }
input { font: inherit; padding: 3px 6px; }
table { border-collapse: collapse; background: #fff; }
th, td { border: 1px solid #d5d9e0; padding: 3px 8px; text-align: right; }
th { background: #e9ecf1; } td.name { text-align: left; }
.summary span { display: inline-block; margin-right: 18px; } .summary b { font-size: 16px; }
.charts { margin-top: 14px; display: grid; grid-template-columns: repeat(2, minmax(320px, 1fr)); gap: 14px; }
.chart { background: #fff; border: 1px solid #d5d9e0; padding: 8px; height: 260px; }
.sides { display: flex; gap: 24px; flex-wrap: wrap; }
#error { color: #b00020; }
</style></head>
<body>
<h1>Stepfight players</h1>
<form id="filters">
  <label>From <input type="datetime-local" name="from" step="1"></label>
  <label>To <input type="datetime-local" name="to" step="1"></label>
  <label>App id <input name="app_id" size="12"></label>
  <label>Device <input name="device" size="20"></label>
  <label>Compare (A,B) <input name="compare" size="28" placeholder="FROM..TO,FROM..TO or app,app"></label>
  <button type="submit">Show</button>
</form>
<p id="error"></p>
<div id="sides" class="sides"></div>
<script src="/dashboard/chart.js"></script>
<script>
"use strict";
const params = new URLSearchParams(location.search);
const form = document.getElementById("filters");
const toLocal = ms => { const d = new Date(Number(ms)); d.setMinutes(d.getMinutes() - d.getTimezoneOffset()); return d.toISOString().slice(0, 19); };
for (const name of ["from", "to"]) if (params.get(name)) form.elements[name].value = toLocal(params.get(name));
for (const name of ["app_id", "device", "compare"]) form.elements[name].value = params.get(name) || "";
form.addEventListener("submit", ev => {
  ev.preventDefault();
  const q = new URLSearchParams();
  for (const name of ["from", "to"]) { const v = form.elements[name].value; if (v) q.set(name, String(new Date(v).getTime())); }
  for (const name of ["app_id", "device", "compare"]) { const v = form.elements[name].value.trim(); if (v) q.set(name, v); }
  location.search = q.toString();
});
const types = ["RedeRuri", "ZuvoDoza"];
const pct = x => (100 * x).toFixed(1) + "%";
function el(tag, attrs, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}
const columns = [["started", "Started"], ["won", "Won"], ["failed", "Failed"], ["abandoned", "Abandoned"], ["runs", "Runs"],
  ["revived_gold", "Revived (gold)"], ["revived_free", "Revived (free)"], ["win_rate", "Win rate"], ["drop_off", "Drop-off to next"]];
function funnelTable(stats, side) {
  const table = el("table", {id: "funnel-" + side, "class": "funnel"});
  const head = el("tr");
  for (const h of ["Game type", "Level", ...columns.map(c => c[1])]) head.appendChild(el("th", {}, h));
  table.appendChild(head);
  for (const row of stats.funnel) {
    const tr = el("tr", {"data-game-type": row.game_type, "data-level": row.level});
    tr.appendChild(el("td", {"class": "name"}, types[row.game_type] || String(row.game_type)));
    tr.appendChild(el("td", {"data-key": "level"}, String(row.level)));
    for (const [key] of columns) {
      const v = row[key];
      tr.appendChild(el("td", {"data-key": key, "data-value": String(v)}, key === "win_rate" || key === "drop_off" ? pct(v) : String(v)));
    }
    table.appendChild(tr);
  }
  return table;
}
function chart(parent, title, config) {
  const box = el("div", {"class": "chart"});
  parent.appendChild(box);
  if (typeof Chart === "undefined") { box.textContent = title + ": Chart.js is not installed (libjs-chart.js)"; return; }
  const canvas = el("canvas");
  box.appendChild(canvas);
  config.options = Object.assign({animation: false, responsive: true, maintainAspectRatio: false,
    plugins: {title: {display: true, text: title}}}, config.options || {});
  new Chart(canvas, config);
}
function side(stats, index, label) {
  const box = el("section", {"class": "side", "data-side": index});
  if (label) box.appendChild(el("h2", {}, label));
  const summary = el("p", {"class": "summary"});
  for (const [key, name] of [["reports", "reports"], ["rejected", "rejected"], ["players", "players"], ["sessions", "sessions"], ["runs", "runs"]]) {
    const span = el("span", {});
    span.appendChild(el("b", {id: "stat-" + key + "-" + index, "data-key": key}, String(stats[key])));
    span.appendChild(document.createTextNode(" " + name));
    summary.appendChild(span);
  }
  box.appendChild(summary);
  box.appendChild(el("h2", {}, "Funnel per game type and level"));
  box.appendChild(funnelTable(stats, index));
  const charts = el("div", {"class": "charts"});
  box.appendChild(charts);
  const names = stats.funnel.map(r => (types[r.game_type] || r.game_type) + " " + r.level);
  chart(charts, "Players per level", {type: "bar", data: {labels: names, datasets: [
    {label: "started", data: stats.funnel.map(r => r.started), backgroundColor: "#5b8def"},
    {label: "won", data: stats.funnel.map(r => r.won), backgroundColor: "#3bb273"},
    {label: "failed", data: stats.funnel.map(r => r.failed), backgroundColor: "#e15554"},
    {label: "revived (gold)", data: stats.funnel.map(r => r.revived_gold), backgroundColor: "#e1bc29"},
    {label: "revived (free)", data: stats.funnel.map(r => r.revived_free), backgroundColor: "#7768ae"}]}});
  chart(charts, "Win rate and drop-off", {type: "line", data: {labels: names, datasets: [
    {label: "win rate", data: stats.funnel.map(r => r.win_rate), borderColor: "#3bb273"},
    {label: "drop-off to next level", data: stats.funnel.map(r => r.drop_off), borderColor: "#e15554"}]},
    options: {scales: {y: {min: 0, max: 1}}}});
  chart(charts, "Best combo (finished runs)", {type: "bar", data: {labels: stats.best_combo.map(b => b.from + "-" + b.to),
    datasets: [{label: "runs", data: stats.best_combo.map(b => b.runs), backgroundColor: "#5b8def"}]}});
  chart(charts, "Session length (played seconds)", {type: "bar", data: {labels: stats.session_length.map(b => b.from_s + "-" + b.to_s + " s"),
    datasets: [{label: "sessions", data: stats.session_length.map(b => b.sessions), backgroundColor: "#7768ae"}]}});
  chart(charts, "Tools and gold per level", {type: "bar", data: {labels: stats.levels.map(l => "level " + l.level), datasets: [
    {label: "shield uses", data: stats.levels.map(l => l.shield_uses), backgroundColor: "#5b8def", yAxisID: "y"},
    {label: "flash-run uses", data: stats.levels.map(l => l.flash_run_uses), backgroundColor: "#3bb273", yAxisID: "y"},
    {label: "gold spent", data: stats.levels.map(l => l.gold_spent), backgroundColor: "#e1bc29", yAxisID: "gold"}]},
    options: {scales: {y: {position: "left"}, gold: {position: "right", grid: {drawOnChartArea: false}}}}});
  return box;
}
fetch("/api/stats" + location.search).then(async res => {
  const body = await res.json();
  if (!res.ok) throw new Error(body.error || res.statusText);
  const sides = document.getElementById("sides");
  if (body.compare) body.compare.forEach((s, i) => sides.appendChild(side(s, i, s.label)));
  else sides.appendChild(side(body, 0, ""));
}).catch(err => { document.getElementById("error").textContent = String(err.message || err); })
  .finally(() => { document.body.setAttribute("data-ready", "1"); });
</script>
</body></html>
)HTML";

// Reads the settings once and registers the three routes. A changed chart_js path therefore needs
// Setup to run again, while a changed file at that path does not.
void Setup(ServiceContext& ctx) {
  const Json cfg = ctx.Setting("dashboard", Json{{"chart_js", "/usr/share/javascript/chart.js/chart.min.js"}});
  const std::string chartJs = cfg.value("chart_js", "");
  // The stats handler holds a reference to the store and not to ctx, so the store has to outlive
  // the routes.
  Store& store = ctx.store;
  ctx.Route(Method::Get, "/dashboard", [](const Request&, Response& res) {
    // Keeps browsers from showing a stored page whose script no longer fits the JSON this server
    // sends.
    res.set_header("Cache-Control", "no-store");
    res.set_content(kPage, "text/html; charset=utf-8");
  });
  // The path is captured by value because the local string is gone by the time a request arrives.
  ctx.Route(Method::Get, "/dashboard/chart.js", [chartJs](const Request&, Response& res) {
    // Read at each request: installing the package later needs no restart.
    if (auto text = ReadFile(chartJs)) {
      res.set_content(*text, "text/javascript; charset=utf-8");
      return;
    }
    NoteForLog("chart.js not readable at " + chartJs);
    // The page's script tag then loads nothing, `Chart` stays undefined, and each chart box shows
    // a text note instead.
    res.status = 503;
    res.set_content("Chart.js is not installed at " + chartJs + " (Debian package libjs-chart.js)\n",
                    "text/plain; charset=utf-8");
  });
  ctx.Route(Method::Get, "/api/stats", [&store](const Request& req, Response& res) {
    const Parsed p = ParseStatsQuery(req);
    // Has to come before any use of the filters. The message goes both to the log note and to the
    // client, where the page shows body.error.
    if (!p.error.empty()) {
      NoteForLog(p.error);
      ReplyJson(res, Json{{"error", p.error}}, 400);
      return;
    }
    // Without a comparison the figures sit at the top level of the answer; with one they sit under
    // "compare". The page picks its layout by whether that key is present.
    if (p.compare.empty()) {
      ReplyJson(res, Stats(store, p.filter));
      return;
    }
    Json sides = Json::array();
    // Each side is a full query of its own, run in the order the items were given. The page
    // numbers the sides by position, so this order decides which one gets ids ending in 0.
    for (const auto& [label, filter] : p.compare) {
      Json side = Stats(store, filter);
      side["label"] = label;
      sides.push_back(std::move(side));
    }
    ReplyJson(res, Json{{"compare", std::move(sides)}});
  });
}


}  // namespace

// Setup sits in the unnamed namespace and cannot be named from other source files, so this line is
// what makes it reachable.
DEVSERVER_SERVICE(dashboard, Setup);

}  // namespace devserver
