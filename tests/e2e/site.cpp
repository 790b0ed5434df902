// Builds scratch Waffle installations in temporary directories.
#include "site.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace fs = std::filesystem;

std::string defaultStaticText() {
  return "# scratch site\r\n"
         "spool: c:\\spool\r\n"
         "temporary: c:\\tmp\r\n"
         "user: c:\\user\r\n"
         "waffle: c:\\waffle\r\n"
         "uucpname: scratch\r\n"
         "node: scratch.example.org\r\n"
         "smarthost: hub\r\n"
         "organ: Scratch Test Site\r\n"
         "forums: usenet\r\n";
}

std::string Site::path(const std::string& relative) const { return root + "/" + relative; }

void Site::write(const std::string& relative, const std::string& content) const {
  fs::path file = path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string Site::read(const std::string& relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Site::exists(const std::string& relative) const { return fs::exists(path(relative)); }

void Site::remove(const std::string& relative) const {
  std::error_code ignored;
  fs::remove_all(path(relative), ignored);
}

std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const auto& line : lines) text += line + lineEnd;
  return text;
}

void Site::setJoin(const std::vector<std::string>& lines, const std::string& user) const {
  write("user/" + user + "/join", joinLines(lines, "\r\n"));
}

std::string Site::joinText(const std::string& user) const { return read("user/" + user + "/join"); }

void Site::setKill(const std::vector<std::string>& lines, const std::string& user) const {
  write("user/" + user + "/kill", joinLines(lines, "\r\n"));
}

std::string Site::groupPath(const std::string& group) {
  std::string dir = "news";
  std::stringstream parts(group);
  std::string part;
  while (std::getline(parts, part, '.')) dir += "/" + part.substr(0, 8);
  return dir;
}

void Site::addArticle(const std::string& group, long number,
                      const std::vector<std::string>& headers, const std::string& body,
                      const std::string& lineEnd) const {
  std::string text;
  for (const auto& header : headers) text += header + lineEnd;
  text += lineEnd;
  std::string converted;
  for (char c : body) {
    if (c == '\n')
      converted += lineEnd;
    else
      converted += c;
  }
  write(groupPath(group) + "/" + std::to_string(number), text + converted);
}

void Site::addSimpleArticle(const std::string& group, long number, const std::string& subject,
                            const std::string& from, const std::string& date) const {
  addArticle(group, number,
             {"From: " + from, "Newsgroups: " + group, "Subject: " + subject, "Date: " + date,
              "Message-ID: <" + std::to_string(number) + "@scratch>"});
}

std::vector<std::string> Site::env(const std::vector<std::string>& extra) const {
  std::vector<std::string> result = {"WAFFLE=c:\\waffle\\system\\static", "VANTREL_DRIVE_C=" + root,
                                     "TZ=EST 5", "HOME=" + root};
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

void Site::setStatic(const std::string& text, bool replace) const {
  write("waffle/system/static", replace ? text : defaultStaticText() + text);
}

void Site::writePassword() const {
  std::string file(256, '\0');  // header record
  for (const auto& user : users) {
    std::string record = user.name + "\nx\n\n\n\n" + user.fullName + "\n";
    record.resize(256, '\0');
    file += record;
  }
  write("waffle/admin/password", file);
}

Site::~Site() {
  std::error_code ignored;
  if (!root.empty() && std::getenv("VANTREL_KEEP_SITE") == nullptr) fs::remove_all(root, ignored);
}

Site makeSite(const std::vector<SiteUser>& users) {
  char dirTemplate[] = "/tmp/vantrel-site-XXXXXX";
  Site site;
  site.root = mkdtemp(dirTemplate);
  site.users = users;
  site.setStatic("");
  site.writePassword();
  site.write("waffle/system/usenet", "DEFAULT /dir=c:\\news\r\n");
  site.write("waffle/system/seqf", "0041\r\n");
  for (const auto& user : users) site.setJoin({}, user.name);
  fs::create_directories(site.path("spool/hub"));
  fs::create_directories(site.path("spool/outbox"));
  fs::create_directories(site.path("tmp"));
  fs::create_directories(site.path("news"));
  return site;
}

}  // namespace e2e
