// The page-to-shell command channel: a command runs only when a grant names exactly this
// command, window and page origin, and its URL argument has a granted scheme.

#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core.hpp"

namespace shell::detail {

namespace {

// One text serves malformed messages and missing grants alike, so a page cannot tell which check
// stopped it.
constexpr std::string_view kNotAllowed = "command not allowed";
constexpr std::string_view kUnknown = "unknown command";

struct PageCommand {
  std::string command;
  std::optional<std::string> url;
};

// {"command": string, "url": string (optional)} and nothing else.
std::optional<PageCommand> read_command(const std::string& body) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object and is turned away by the next check.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  PageCommand command;
  bool has_command = false;
  for (const auto& [key, value] : json.items()) {
    // This runs before the key is looked at, so {"command": "open", "url": null} is rejected as a
    // whole and not read as a command without a URL.
    if (!value.is_string()) return std::nullopt;
    if (key == "command") {
      command.command = value.get<std::string>();
      has_command = true;
    } else if (key == "url") {
      command.url = value.get<std::string>();
    } else {
      return std::nullopt;
    }
  }
  if (!has_command) return std::nullopt;
  return command;
}

platform::PageReply refused(std::string_view why) {
  return {false, std::string(why)};
}

}  // namespace

bool Core::granted(const std::string& window_label, const platform::PageMessage& message,
                   std::string_view command, const std::optional<std::string>& url) const {
  // No grant can make up for the wrong sender: messages from sub-frames or from the page's own
  // scripts stop here.
  if (message.sender != platform::PageMessage::Sender::shell_world_top_frame) return false;
  // One grant has to satisfy every condition by itself. A command allowed by one grant and a
  // window allowed by another do not add up.
  return std::any_of(grants_.begin(), grants_.end(), [&](const ParsedGrant& parsed) {
    const Grant& grant = *parsed.grant;
    if (grant.command != command || grant.window_label != window_label) return false;
    // Opaque origins serialise to "null", so comparing text alone would make unrelated ones look
    // equal; they are excluded first.
    if (!parsed.origin || parsed.origin->is_opaque() || parsed.origin->serialize() != message.origin)
      return false;
    // An empty scheme list puts no condition on the URL, which is then not even parsed. With a
    // list, a missing or unreadable URL fails, and so does a scheme outside the list.
    if (grant.url_schemes.empty()) return true;
    if (!url) return false;
    const auto target = url::parse(*url);
    if (!target) return false;
    return std::find(grant.url_schemes.begin(), grant.url_schemes.end(), target->scheme()) !=
           grant.url_schemes.end();
  });
}

platform::PageReply Core::handle_page_message(const std::string& window_label,
                                              const platform::PageMessage& message) {
  const std::optional<PageCommand> command = read_command(message.body);
  if (!command || !granted(window_label, message, command->command, command->url))
    return refused(kNotAllowed);

  const AppHandle app = handle();
  // The view points into `command`, which outlives the loop. A facility sees an absent URL and an
  // empty one as the same thing.
  const std::string_view url = command->url ? std::string_view(*command->url) : std::string_view();
  for (Facility* facility : facility_pointers_) {
    // The outer optional says whether the facility knows the command, the inner Status whether it
    // succeeded. The first facility to answer settles it, even with an error, so their order
    // matters when two know the same command.
    std::optional<Status> answer = facility->page_command(app, command->command, url);
    if (!answer) continue;
    if (!*answer) return refused(answer->error().description);
    return {true, {}};
  }
  return refused(kUnknown);
}

}  // namespace shell::detail
