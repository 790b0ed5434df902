// What the site configuration tests share: a scratch Waffle installation
// mapped to drive C: (static file, password records, join file) and the
// start-up configuration run in a child, its settled values listed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/child_run.h"
#include "support/startup_fixture.h"

namespace site_config_fixture {

using startup_fixture::ScratchDir;
using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

inline const char* const StaticPath = "c:\\waffle\\system\\static";

inline const std::string StandardStatic =
    "waffle: c:/waffle\r\n"
    "user: c:/user\r\n"
    "spool: c:/spool\r\n"
    "temporary: c:/tmp\r\n"
    "uucpname: mysite\r\n"
    "node: mysite.example\r\n"
    "smarthost: hub\r\n"
    "organ: Test Site\r\n"
    "mailer: uucp-spool\r\n";

// A 256-byte password record of the given fields, padded with NUL bytes.
inline std::string passwordRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) record += (i ? "\n" : "") + fields[i];
  record.resize(256, '\0');
  return record;
}

inline std::string userRecord(const std::string& name, const std::string& fullName) {
  return passwordRecord({name, "x", "", "", "", fullName, ""});
}

/// A scratch Waffle installation mapped to drive C: and readSiteConfig run
/// in a child on it.
class SiteConfigFixture : public ::testing::Test {
 protected:
  ScratchDir site;

  void SetUp() override {
    site.mapDrive('c');
    siteConfig = SiteConfig{};
    siteConfig.staticPath = StaticPath;
    siteConfig.waffleDir = "c:\\waffle";
    setDefaultOptions();
  }

  void writeStatic(const std::string& text) const { site.write("waffle/system/static", text); }
  void writePassword(const std::string& bytes) const { site.write("waffle/admin/password", bytes); }

  // A complete installation for user alice: static file, password file and
  // join file; no kill file.
  void writeStandardSite(const std::string& extraStatic = "") const {
    writeStatic(StandardStatic + extraStatic);
    writePassword(passwordRecord({"header"}) + userRecord("alice", "Alice Smith"));
    site.write("user/alice/join", "comp.misc 0\r\n");
  }

  // readSiteConfig in a child for user alice (after `adjust` has changed the
  // options); the result lists the configuration it settled.
  ChildRun runConfig(
      std::vector<std::string> env, const std::function<void()>& adjust = [] {}) const {
    env.push_back("VANTREL_DRIVE_C=" + site.root);
    return runInChild(
        [&adjust] {
          setDefaultOptions();
          sessionOptions.userName = "alice";
          adjust();
          readSiteConfig();
          const SiteConfig& c = siteConfig;
          return "static=" + c.staticPath + "\nspool=" + c.spoolDir + "\ntemp=" + c.tempDir +
                 "\nuserroot=" + c.userRootDir + "\nwaffle=" + c.waffleDir +
                 "\nuucp=" + c.uucpName + "\nnode=" + c.nodeName + "\nsmarthost=" + c.smartHost +
                 "\norgan=" + c.organization + "\nzone=" + c.timeZone +
                 "\nversion=" + c.wafVersion + "\nhome=" + c.userHomeDir + "\njoin=" + c.joinPath +
                 "\nkill=" + c.killPath + "\nforum=" + sessionOptions.forumSetName +
                 "\nfull=" + sessionOptions.fullName + "\neditor=" + sessionOptions.editorPath +
                 "\n";
        },
        startupChild(env));
  }

  ChildRun runConfig(const std::function<void()>& adjust = [] {}) const {
    return runConfig({"WAFFLE=c:/waffle/system/static"}, adjust);
  }

  // readSiteConfig in a child for user alice; the result lists the news server's settings.
  ChildRun runNewsConfig() const {
    return runInChild(
        [] {
          setDefaultOptions();
          sessionOptions.userName = "alice";
          readSiteConfig();
          const NewsServerConfig& news = siteConfig.news;
          return "timeout=" + std::to_string(news.timeoutSeconds) +
                 "\nmaxgroups=" + std::to_string(news.maxGroups) +
                 "\nplainauth=" + (news.plainLogin ? "yes" : "no") + "\n";
        },
        startupChild({"WAFFLE=c:/waffle/system/static", "VANTREL_DRIVE_C=" + site.root}));
  }
};

// The value of one "name=" line of a runConfig result.
inline std::string field(const ChildRun& run, const std::string& name) {
  const std::string key = "\n" + name + "=";
  const std::string text = "\n" + run.result;
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + key.size();
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace site_config_fixture
