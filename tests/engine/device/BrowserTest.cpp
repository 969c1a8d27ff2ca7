/*
 * Checks which addresses may be opened and how they reach the program that opens them. The desktop
 * cases start a real script that writes down its arguments, or name a program that does not exist
 * and read the captured log. The last case swaps in a fake for the length of a scope and expects
 * the desktop browser back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "engine/device/FakeDevice.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

TEST(BrowserTest, OnlyWebAddressesCount) {
  struct Case {
    const char* url;
    bool web;
  };
  for (Case c : {Case{"https://example.com/privacy.html", true}, Case{"HTTP://example.com", true},
                 Case{"https://", false}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                 Case{"-https://x", false}, Case{"https://a b", false}, Case{"https://a\nb", false},
                 Case{"", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Browser::IsWebAddress(c.url), c.web);
  }
}

// The opener gets the address as its one argument, byte for byte: nothing in it is
// read by a shell.
TEST(BrowserTest, DesktopPassesTheAddressAsOneArgument) {
  sftest::TempDir dir;
  const std::string out = (dir / "args.txt").string();
  const std::string script = (dir / "opener.sh").string();
  {
    // The block closes the stream before the script is run: its text must be flushed, and a file
    // still open for writing can refuse to start.
    std::ofstream s(script);
    // Prints the argument count and then the arguments, with `|` after each. The output is written
    // under a second name and then moved, so the polling loop cannot read half a file.
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out << ".tmp' && mv '" << out << ".tmp' '" << out << "'\n";
  }
  chmod(script.c_str(), 0755);
  // A shell would expand `$(...)`, `$IFS` and the backquotes and split at `;` and `&`, so the text
  // read back would differ.
  const std::string url = "https://example.com/a?b=1&c=$(touch%20x);rm$IFS-rf*`id`";
  DesktopBrowser browser(script);
  ASSERT_TRUE(browser.Open(url));
  // The script runs as a process of its own, so its output is polled for. If it does not come in
  // time, `text` stays empty and the comparison fails.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string text;
  while (text.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  EXPECT_EQ(text, "1|" + url + "|");
}

TEST(BrowserTest, DesktopRefusesOtherAddressesAndMissingOpeners) {
  log::Capture logs;
  EXPECT_FALSE(DesktopBrowser("/nonexistent/opener").Open("file:///etc/passwd"));
  EXPECT_TRUE(logs.Has(log::Level::Warning, "Browser: not a web address, not opened"));
  EXPECT_FALSE(DesktopBrowser("/nonexistent/opener").Open("https://example.com"));
  EXPECT_TRUE(logs.Has(log::Level::Warning, "Browser: cannot start /nonexistent/opener"));
}

TEST(BrowserTest, FakeReplacesTheDesktopBrowser) {
  {
    ScopedFakeBrowser fake;
    EXPECT_TRUE(Browser::OpenURL("https://example.com/privacy.html"));
    EXPECT_EQ(fake->opened, std::vector<std::string>{"https://example.com/privacy.html"});
  }
  EXPECT_NE(dynamic_cast<DesktopBrowser*>(&Browser::Current()), nullptr);
}

}  // namespace
