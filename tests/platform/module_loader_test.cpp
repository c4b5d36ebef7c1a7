// Opening the program's modules from the test program, which runs inside the build folder:
// the build's modules are taken, a module is opened once, and a module that is missing or
// from another build is refused with a reason naming the file.
#include "platform/module_loader.h"

#include <gtest/gtest.h>

#include "exchange/ical_module.h"
#include "monthprint/pdf_module.h"

namespace tembrola::platform {
namespace {

TEST(ModuleLoader, FromInsideTheBuildFolderTheBuildsModulesAreTaken) {
  EXPECT_EQ(moduleFolder(), TEMBROLA_TEST_MODULES);
}

TEST(ModuleLoader, AModuleIsOpenedOnceAndItsTableHoldsTheModulesOwnFunctions) {
  std::string problem;
  const exchange::IcalModule* first = exchange::icalModule(problem);
  ASSERT_NE(first, nullptr) << problem;
  EXPECT_EQ(exchange::icalModule(problem), first);
  // The module carries its own copy of the code the test program links directly.
  EXPECT_NE(first->readICalendar, &exchange::readICalendar);
  EXPECT_NE(first->writeICalendar, &exchange::writeICalendar);

  const auto* pdf = moduleTable<monthprint::PdfModule>(monthprint::kPdfModuleRequest, problem);
  ASSERT_NE(pdf, nullptr) << problem;
  EXPECT_NE(static_cast<const void*>(pdf), static_cast<const void*>(first));
}

TEST(ModuleLoader, AModuleThatCannotBeHadIsRefusedSayingWhy) {
  struct Case {
    const char* what;
    ModuleRequest request;
    std::string expected;  // in the reason
  };
  const ModuleRequest ical = exchange::kIcalModuleRequest;
  const std::string folder = TEMBROLA_TEST_MODULES;
  const Case cases[] = {
      {"missing file", {"no_such_module", "Test", "tembrola_test_module", {1, 8}},
       folder + "/no_such_module.so: cannot open shared object file"},
      {"another interface", {ical.name, ical.description, ical.entry, {ical.expected.interface + 1, ical.expected.tableSize}},
       folder + "/ical.so belongs to another build of the program"},
      {"another table size", {ical.name, ical.description, ical.entry, {ical.expected.interface, ical.expected.tableSize + 8}},
       folder + "/ical.so belongs to another build of the program"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(loadModule(c.request, problem), nullptr) << c.what;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << c.what << ": " << problem;
    EXPECT_NE(problem.find(std::string(" ") + c.request.description + " module"), std::string::npos) << problem;
  }
  // The refusals leave the right module usable.
  std::string problem;
  EXPECT_NE(exchange::icalModule(problem), nullptr) << problem;
}

}  // namespace
}  // namespace tembrola::platform
