/*
 * Works out where the launch agent's file belongs and what it says, leaving the folder's creation
 * and the writing to the caller.
 */
#include "launch_agent.hpp"

#include "home_folder.hpp"

namespace shell::login_item {
namespace {

// Only the three characters that would end or open markup are replaced: the system reads
// every other character of a string element as it is.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersands this adds are not escaped again: "R&D" becomes
  // "R&amp;D".
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<LoginItemFile> launch_agent_file(std::string_view name) {
  // Without a home folder its error is returned and no path is built.
  const std::string home = SHELL_TRY(home_folder());
  return LoginItemFile{home + "/Library/LaunchAgents", std::string(name) + ".plist",
                       posix::MissingParents::fail};
}

// Each argument becomes its own string element, so spaces and quotes in it need no shell quoting,
// and an empty argument keeps its place. Callers must first check the texts with is_plain_text:
// escaping leaves control characters and malformed UTF-8 as they are, and those would make the XML
// invalid.
std::string launch_agent_text(std::string_view name, std::span<const std::string> program_arguments) {
  std::string arguments;
  for (const std::string& argument : program_arguments)
    arguments += "<string>" + escaped(argument) + "</string>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "  <dict>\n"
         "  <key>Label</key>\n"
         "  <string>" +
         escaped(name) +
         "</string>\n"
         "  <key>AssociatedBundleIdentifiers</key>\n"
         "  <array></array>\n"
         "  <key>ProgramArguments</key>\n"
         "  <array>" +
         arguments +
         "</array>\n"
         "  <key>RunAtLoad</key>\n"
         "  <true/>\n"
         "  </dict>\n"
         "</plist>";
}

}  // namespace shell::login_item
