// The two settings a WSGI entrypoint search reads from text: Django's
// DJANGO_SETTINGS_MODULE default and FLASK_APP of a `.flaskenv`.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ecosystems/python/frameworks/django_entrypoint.h"
#include "ecosystems/python/frameworks/flask_entrypoint.h"

namespace tessan::ecosystems::python::frameworks {
namespace {

struct TextCase {
  std::string text;
  std::optional<std::string> expected;
};

TEST(SettingsDefault, ReadsTheSetdefaultAndAssignmentForms) {
  const std::vector<TextCase> cases = {
      {"os.environ.setdefault('DJANGO_SETTINGS_MODULE', 'site.settings')\n", "site.settings"},
      {"os.environ.setdefault(\n    \"DJANGO_SETTINGS_MODULE\",\n    \"a.b.c\"\n)\n", "a.b.c"},
      {"os.environ[\"DJANGO_SETTINGS_MODULE\"] = 'cfg.settings.prod'\n", "cfg.settings.prod"},
      // The first usable occurrence wins; a mention in prose is passed over.
      {"# set DJANGO_SETTINGS_MODULE first\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'x.s')\n", "x.s"},
      {"os.environ.setdefault('DJANGO_SETTINGS_MODULE', settings_name)\n", std::nullopt},
      {"os.environ.setdefault('DJANGO_SETTINGS_MODULE', 'unterminated\n')\n", std::nullopt},
      {"DJANGO_SETTINGS_MODULE", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(django::settings_default(c.text), c.expected) << c.text;
}

TEST(FlaskAppSetting, ReadsDotenvAssignments) {
  const std::vector<TextCase> cases = {
      {"FLASK_APP=hello\n", "hello"},
      {"export FLASK_APP = 'src/app.py'\n", "src/app.py"},
      {"FLASK_APP=\"pkg:create_app('dev')\"  # quoted\n", "pkg:create_app('dev')"},
      {"FLASK_APP=app.py # comment\r\n", "app.py"},
      {"FLASK_APP=a\nFLASK_APP=b\n", "b"},  // the last one wins, as in a dotenv reader
      {"# FLASK_APP=commented\nFLASK_DEBUG=1\n", std::nullopt},
      {"FLASK_APPLICATION=x\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(flask::flask_app_setting(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tessan::ecosystems::python::frameworks
