/*
 * Routes analytics events to the backends and holds them back while the manager cannot send. The
 * logging calls either pass an event straight to InternalLogEvent or append it to __wait_list, as
 * IsSendable decides. SetConfig and SetOpenId can change that answer, so both go on to
 * CheckSendList, which sends the list in the order it was filled. OnInit collects the backends,
 * then replays a configuration that came too early and the open id of a stored login.
 */
#include "analytics/TraceManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

#include "analytics/KeptEvents.h"
#include "analytics/QarnTraceHelper.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/account/UserManager.h"
#include "sdk/core/Define.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {
namespace {

std::unique_ptr<TraceManager>& InstanceSlot() {
  return engine::EngineState::Value<TraceManager, std::unique_ptr<TraceManager>>();
}

// Gives at least one cell, even for an empty line, which is why SetConfig may take row.front()
// without a check. Empty cells are kept, so columns stay aligned: "a,,b" gives "a", "" and "b".
// There is no quoting, so a cell cannot contain a comma.
std::vector<std::string> SplitCells(std::string_view line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      cells.emplace_back(line.substr(start));
      return cells;
    }
    cells.emplace_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// Logs the parts joined into one line at info level; short lines are joined on the stack.
void InfoJoined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  char line[192];
  // A line of exactly 192 bytes still fits, because the view carries its length and no terminator
  // is written.
  if (size <= sizeof line) {
    char* at = line;
    for (std::string_view part : parts) at = std::copy(part.begin(), part.end(), at);
    engine::log::Info(std::string_view(line, size));
    return;
  }
  std::string joined;
  joined.reserve(size);
  for (std::string_view part : parts) joined += part;
  engine::log::Info(joined);
}

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

TraceManager& TraceManager::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_unique<TraceManager>();
  return *slot;
}


TraceManager::TraceManager() {
  // Read back before attaching to the SDK, so that these older events stand at the front of
  // __wait_list.
  RestoreHeld();
  if (QarnSDK::IsInited()) {
    OnInit(true);
  } else {
    _inited_handler = QarnSDK::OnInited().Add([this](bool ok) { OnInit(ok); });
  }
}

TraceManager::~TraceManager() {
  // An id of 0 means "not subscribed". OnInit resets _inited_handler after removing it, so the
  // same subscription is not removed twice.
  if (_inited_handler) QarnSDK::OnInited().Remove(_inited_handler);
  if (_login_handler) QarnSDK::User().OnLoginResult.Remove(_login_handler);
  if (_logout_handler) QarnSDK::User().OnLogoutResult.Remove(_logout_handler);
}

void TraceManager::OnInit(bool) {
  // The backends are collected and the login handlers added once per manager; a second call would
  // subscribe them twice.
  if (__inst_inited) return;
  __inst_inited = true;
  if (_inited_handler) {
    QarnSDK::OnInited().Remove(_inited_handler);
    _inited_handler = 0;
  }
  __inst_list = QarnSDK::GetInterfaceInstance<ITraceInterface>().value_or(std::vector<std::shared_ptr<ITraceInterface>>{});
  for (const auto& backend : __inst_list) {
    if (backend->GetTraceName() == QarnTraceHelper::TRACE_NAME) {
      // The cast gives null if a backend of that name has another type, so the users of
      // __qarn_tracer test it first.
      __qarn_tracer = std::dynamic_pointer_cast<QarnTraceHelper>(backend);
      break;
    }
  }
  _login_handler = QarnSDK::User().OnLoginResult.Add([this](std::shared_ptr<ResultInfo> info) { OnLoginResult(info); });
  _logout_handler = QarnSDK::User().OnLogoutResult.Add([this] { OnLogoutResult(); });
  if (__temp_cfg && !__temp_cfg->empty()) {
    // SetConfig takes a view and resets __temp_cfg before it returns; the local copy keeps that
    // view valid to the end.
    const std::string cfg = *__temp_cfg;
    SetConfig(cfg);
  }
  // Comes after the waiting configuration is applied, so a newly set id can release the held
  // events at once, with the backends' tables in place.
  if (std::optional<std::string> openId = StoredOpenId()) SetOpenId(*openId);
}

std::optional<std::string> TraceManager::StoredOpenId() {
  std::shared_ptr<LoginInfo> login = QarnSDK::User().GetLoginInfo();
  if (login && login->IsValid()) return login->game_open_id;
  return std::nullopt;
}

void TraceManager::SetConfig(std::string_view p_csv) {
  if (p_csv.empty()) {
    engine::log::Error("QarnSDK.TraceManager.SetTraceInfo error: p_csv is nil or empty!");
    return;
  }
  if (!__inst_inited) {
    // Without the backends the columns cannot be matched yet, so the text is kept for OnInit. A
    // later call replaces an earlier one.
    __temp_cfg = std::string(p_csv);
    CheckSendList();
    return;
  }
  __data_inited = true;
  // The same text again skips the parse and shares the stored maps; _keys stays as it is, since it
  // came from this text too.
  if (!_applied_csv.empty() && p_csv == _applied_csv) {
    for (const auto& [backend, map] : _applied_maps) ApplyTraceInfo(*backend, map);
    __temp_cfg.reset();
    CheckSendList();
    return;
  }
  // Emptied first and filled again after the last column, so a parse cut short by an exception is
  // not mistaken for an applied configuration next time.
  _applied_csv.clear();
  _applied_maps.clear();
  std::string text(p_csv);
  // Removes the '\r' of each "\r\n" and searches on from the same place, where the '\n' now
  // stands: "a\r\nb" becomes "a\nb".
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  std::vector<std::string_view> lines;
  {
    // The lines are views into text, which must not change from here on. At least one line
    // results, so lines.front() exists and lines.size() - 1 cannot wrap. A final line break adds
    // an empty last line.
    std::string_view rest = text;
    for (;;) {
      const std::size_t lf = rest.find('\n');
      if (lf == std::string_view::npos) {
        lines.push_back(rest);
        break;
      }
      lines.push_back(rest.substr(0, lf));
      rest.remove_prefix(lf + 1);
    }
  }
  std::vector<std::string> header = SplitCells(lines.front());
  for (std::string& cell : header) cell = Lower(std::move(cell));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(SplitCells(lines[i]));

  _keys.clear();
  // Takes the first cell of each row as it is, blank lines and repeated keys included; the maps
  // below leave blank keys out.
  for (const auto& row : rows) _keys.push_back(row.front());

  // Column 0 holds the event keys, so backends start at 1. The header was lower-cased but the
  // backend's name is compared as it is, so a column matches just a name that reads the same in
  // lower case, bare or with the mark appended.
  for (std::size_t column = 1; column < header.size(); ++column) {
    std::shared_ptr<ITraceInterface> backend;
    for (const auto& candidate : __inst_list) {
      const std::string name = candidate->GetTraceName();
      if (header[column] == name || header[column] == name + Define::TEACE_MARK) {
        backend = candidate;
        break;
      }
    }
    if (!backend) continue;
    auto map = std::make_shared<TraceMap>();
    // A short row or an empty cell makes no entry. With the header "key,a,b" and the row
    // "start,,Go", backend a gets nothing for "start" and backend b gets "Go".
    for (const auto& row : rows) {
      // A key on two rows keeps its first name in a column.
      if (!row.front().empty() && column < row.size() && !row[column].empty()) map->emplace(row.front(), row[column]);
    }
    // Stored before the move on the next line empties the local pointer. Both holders then share
    // one map, typed const so neither can alter it through its pointer.
    _applied_maps.emplace_back(backend, map);
    ApplyTraceInfo(*backend, std::move(map));
  }
  _applied_csv = std::string(p_csv);
  __temp_cfg.reset();
  CheckSendList();
}

void TraceManager::ApplyTraceInfo(ITraceInterface& backend, std::shared_ptr<const TraceMap> map) {
  const std::string name = backend.GetTraceName();
  // A 64-bit size has at most 20 digits, so 24 characters suffice and the error code needs no
  // look.
  char count[24];
  const char* end = std::to_chars(count, count + sizeof count, map->size()).ptr;
  InfoJoined({QarnSDK::TAG, ".SetTraceInfo: ", name, ", len = ", std::string_view(count, end - count)});
  backend.SetTraceInfo(std::move(map));
}

void TraceManager::SetOpenId(const std::string& p_open_id) {
  // Setting the same id again neither raises the event nor flushes the list.
  if (p_open_id == _open_id) return;
  _open_id = p_open_id;
  // Listeners hear of the new id before held events go out under it. An empty id is raised as
  // well, but then IsSendable is false and events are held again.
  OnOpenIdChanged.Raise();
  CheckSendList();
}

void TraceManager::SetQarnResidentParam(const std::string& p_key, const std::string& p_value) {
  // Without a tracer the pair is dropped, not remembered for later.
  if (__qarn_tracer) __qarn_tracer->SetResidentParam(p_key, p_value);
}

void TraceManager::UpdateLocaltionInfo() {
  if (__qarn_tracer) __qarn_tracer->UpdateLocaltionInfo();
}

void TraceManager::OnApplicationQuit() {
  if (__wait_list.empty()) return;
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const TraceData& data : __wait_list) {
    nlohmann::ordered_json event{{"key", data.event_type}, {"params", KeptParams(data.event_params)}};
    // The amount is written for purchases alone, and its absence is how RestoreHeld recognises a
    // plain event: -1 leaves the field out, while 0 is written.
    if (data.amount >= 0) event["amount"] = data.amount;
    if (data.currency) event["currency"] = *data.currency;
    events.push_back(std::move(event));
  }
  // Counted before the clear, for the log line. Once the list is empty, a second call returns at
  // the top and does not store again.
  const std::size_t count = __wait_list.size();
  __wait_list.clear();
  StoreKeptEvents(STORE_KEY, std::move(events));
  engine::log::Info(std::string(QarnSDK::TAG) + ".TraceManager: kept " + std::to_string(count) +
                    " held events for the next start");
}

void TraceManager::RestoreHeld() {
  const std::optional<nlohmann::json> events = TakeKeptEvents(STORE_KEY, "TraceManager");
  if (!events) return;
  std::size_t skipped = 0;
  // Entries are judged one by one: a malformed one is counted and skipped while the rest are kept
  // in their stored order. Null params mark an entry as malformed; a missing "params" field is
  // accepted as an empty map.
  for (const auto& event : *events) {
    TraceParamsPtr params;
    if (event.is_object() && event.contains("key") && event["key"].is_string()) {
      params = event.contains("params") ? ReadKeptParams(event["params"]) : std::make_shared<TraceParams>();
    }
    const bool purchase = params && event.contains("amount");
    // The types are checked before get is called, since get throws on a value of the wrong type.
    if (purchase && (!event["amount"].is_number() || (event.contains("currency") && !event["currency"].is_string())))
      params = nullptr;
    if (!params) {
      ++skipped;
      continue;
    }
    TraceData data{event["key"].get<std::string>(), std::move(params), -1.f, std::nullopt};
    if (purchase) {
      data.amount = event["amount"].get<float>();
      if (event.contains("currency")) data.currency = event["currency"].get<std::string>();
    }
    __wait_list.push_back(std::move(data));
  }
  if (skipped) {
    engine::log::Error(std::string(QarnSDK::TAG) + ".TraceManager: kept events are unreadable (" +
                       std::to_string(skipped) + " malformed), dropped them");
  }
}

void TraceManager::OnLoginResult(const std::shared_ptr<ResultInfo>& p_info) {
  if (!p_info || !p_info->success) return;
  // The id is read from the stored login, not from the result. Without a valid stored login the
  // present open id stays.
  if (std::optional<std::string> openId = StoredOpenId()) SetOpenId(*openId);
}

void TraceManager::OnLogoutResult() { SetOpenId(""); }

void TraceManager::LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) {
  // The check also rewrites missing values in the caller's map, so it has to run before the event
  // is sent or held. A held event shares that map, and later changes by the caller go out with it.
  if (CheckParameterInvalid(p_params)) engine::log::Warning("Null found in passed in parameter when LogEvent.");
  InfoJoined({"QarnSDK.LogEvent:", p_event_type});
  if (IsSendable()) InternalLogEvent(p_event_type, -1.f, std::nullopt, p_params);
  else __wait_list.push_back(TraceData{p_event_type, p_params, -1.f, std::nullopt});
}

void TraceManager::LogPurchaseEvent(const std::string& p_event_type, float p_amount,
                                    const std::optional<std::string>& p_currency, const TraceParamsPtr& p_params) {
  if (CheckParameterInvalid(p_params)) engine::log::Warning("Null found in passed in parameter when LogPurchaseEvent.");
  InfoJoined({"QarnSDK.LogPurchaseEvent:", p_event_type});
  // A negative amount means "no purchase" further on: such an event goes out through LogEvent,
  // without its currency.
  if (IsSendable()) InternalLogEvent(p_event_type, p_amount, p_currency, p_params);
  else __wait_list.push_back(TraceData{p_event_type, p_params, p_amount, p_currency});
}

void TraceManager::CheckSendList() {
  if (!IsSendable()) return;
  if (__qarn_tracer) __qarn_tracer->SendWaiting();
  if (__wait_list.empty()) return;
  // A backend may log more events while these go out: they queue behind, in order.
  std::vector<TraceData> list = std::move(__wait_list);
  // Emptied before the loop, so a CheckSendList call made while these go out does not send them
  // again.
  __wait_list.clear();
  for (const TraceData& data : list) InternalLogEvent(data.event_type, data.amount, data.currency, data.event_params);
}

void TraceManager::InternalLogEvent(const std::string& p_key, float p_amount,
                                    const std::optional<std::string>& p_currency, const TraceParamsPtr& p_params) {
  if (QarnSDK::IsVerboseLog()) engine::log::Info(std::string(QarnSDK::TAG) + ".InternalLogEvent:" + p_key);
  for (const auto& backend : __inst_list) {
    if (!backend->IsTracable(p_key)) continue;
    // Zero counts as a purchase. The backends receive the same params pointer, one after the
    // other.
    if (p_amount >= 0) backend->LogPurchaseEvent(p_key, p_amount, p_currency, p_params);
    else backend->LogEvent(p_key, p_params);
  }
}

bool TraceManager::CheckParameterInvalid(const TraceParamsPtr& p_params) {
  if (!p_params) return false;
  // Read-only look first: the writable pass below also drops the map's kept text form.
  const TraceParams& readOnly = *p_params;
  if (std::none_of(readOnly.begin(), readOnly.end(),
                   [](const TraceParams::Entry& e) { return std::holds_alternative<std::monostate>(e.second); })) {
    return false;
  }
  // The map is rebuilt in place: same order, missing values replaced by the empty text.
  bool found = false;
  // The bindings are references, so the replacement lands in the map itself and everyone who
  // shares it sees the empty text.
  for (auto& [name, value] : *p_params) {
    if (std::holds_alternative<std::monostate>(value)) {
      value = std::string();
      engine::log::Warning("Null value:" + name);
      found = true;
    }
  }
  return found;
}

}  // namespace com::qarn::sdk
