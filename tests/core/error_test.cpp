/*
 * Exercises errors thrown as CQError pointers, from construction through unwinding to display and
 * report files. lv::Named adds its name to a passing error's call stack, lv::NamedShown ends the
 * unwinding by presenting the error, and lv::Swallowed drops it. CQErrorDlg turns the message and
 * call stack into lines, which a replaceable presenter lets the tests capture without a window.
 * The presenter, the report number and the current directory outlast a single test, so the fixture
 * sets them up and puts the presenter and directory back afterwards.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "tests/support/errors.h"

namespace {

TEST(CQError, CodesCarryTheirMessages) {
  const struct {
    int code;
    const wchar_t* message;
  } table[] = {
      {1, L"Error allocating memory."},
      {2, L"Error in math library routine."},
      {3, L"Null pointer to input data."},
      {4, L"Error while writing to a file."},
      {5, L"Error while appending to a file."},
      {6, L"The number of points in the pulse exceeds the maximum allowed."},
      {7, L"Unknown error."},
      {-1, L"Unknown error."},
  };
  for (const auto& row : table) {
    CQError e(row.code);
    EXPECT_EQ(e.GetCode(), row.code);
    ASSERT_NE(e.GetMessage(), nullptr) << row.code;
    EXPECT_STREQ(e.GetMessage(), row.message) << row.code;
    EXPECT_EQ(e.GetCallStack(), nullptr);
  }
  // Code 0 has no text of its own, so the message pointer is null and has to be tested before it
  // is read as a string.
  CQError none(0);
  EXPECT_EQ(none.GetMessage(), nullptr);
}

TEST(CQError, SetCodeZeroKeepsMessageAndOtherCodesReplaceIt) {
  CQError e("Invalid sample rate.");
  // Setting 0 clears the code without losing a custom text, whereas a code from the table
  // overwrites that text.
  e.SetCode(0);
  EXPECT_STREQ(e.GetMessage(), L"Invalid sample rate.");
  e.SetCode(3);
  EXPECT_STREQ(e.GetMessage(), L"Null pointer to input data.");
  // The casts select the narrow and the wide overload, between which a bare nullptr would be
  // ambiguous. Null leaves the present message in place in both.
  e.SetMessage(static_cast<const char*>(nullptr));
  e.SetMessage(static_cast<const wchar_t*>(nullptr));
  EXPECT_STREQ(e.GetMessage(), L"Null pointer to input data.");
}

TEST(CQError, ConstructorsTellMessageFromCallStack) {
  // After a code, a plain string is a call stack entry and the message comes from the code.
  // Wrapping the string in CQMessage makes it the message instead and leaves the call stack null.
  CQError alloc(1, "CQArrayMath::AllocComplex");
  EXPECT_STREQ(alloc.GetMessage(), L"Error allocating memory.");
  EXPECT_STREQ(alloc.GetCallStack(), "CQArrayMath::AllocComplex\n");

  CQError writer(4, CQMessage{"Error writing data to wvd data file."});
  EXPECT_EQ(writer.GetCode(), 4);
  EXPECT_STREQ(writer.GetMessage(), L"Error writing data to wvd data file.");
  EXPECT_EQ(writer.GetCallStack(), nullptr);

  CQError writer99(99, CQMessage{"own"});  // stored unchanged, no table text
  EXPECT_EQ(writer99.GetCode(), 99);
  EXPECT_STREQ(writer99.GetMessage(), L"own");

  // With text first, the first string is the message and the second the call stack entry, while
  // the code stays 0.
  CQError named("Invalid number of points.", "CQCArray::Set");
  EXPECT_EQ(named.GetCode(), 0);
  EXPECT_STREQ(named.GetCallStack(), "CQCArray::Set\n");

  CQError wide(L"Wide \u00E9");
  EXPECT_STREQ(wide.GetMessage(), L"Wide \u00E9");

  CQError latin("caf\xE9");  // a byte above 127 of the narrow code page
  EXPECT_STREQ(latin.GetMessage(), L"caf\u00E9");
}

TEST(CQError, CallStackGrowsInThrowOrder) {
  std::string expected;
  try {
    // Unwinding passes the inner Named first, so the stack reads from the point of the throw
    // outwards: AllocComplex, then CQCArray, then CQCArrayTD.
    lv::Named("CQCArrayTD::PrependZeroData", [] {
      lv::Named("CQCArray::PrependZeroData", [] { throw new CQError(1, "CQArrayMath::AllocComplex"); });
    });
    ADD_FAILURE() << "the error did not come out";
  } catch (CQError* e) {
    EXPECT_STREQ(e->GetCallStack(),
                 "CQArrayMath::AllocComplex\nCQCArray::PrependZeroData\nCQCArrayTD::PrependZeroData\n");
    // The error was thrown as a pointer to a heap object, so whoever catches it and does not pass
    // it on has to delete it.
    delete e;
  }
  // Five hundred entries of five characters make 2500 characters, which shows that a long stack is
  // kept whole rather than cut.
  CQError long_stack(0);
  for (int i = 0; i < 500; ++i) {
    long_stack.AddToCallStack("X::Y");
    expected += "X::Y\n";
  }
  // Together the empty and the null name add just one newline to the stack.
  long_stack.AddToCallStack("");
  long_stack.AddToCallStack(nullptr);
  EXPECT_EQ(std::string(long_stack.GetCallStack()), expected + "\n");
}

TEST(CQError, NamedHandsOnTheBodysResultAndAddsNothingWithoutAnError) {
  // The body's return value comes through unchanged, and a body returning void is accepted as
  // well.
  EXPECT_EQ(lv::Named("A::B", [] { return 7; }), 7);
  int counted = 0;
  lv::Named(std::string("A::C"), [&] { ++counted; });
  EXPECT_EQ(counted, 1);
}

TEST(CQError, MakeCopyIsDeep) {
  auto* original = new CQError("message", "A::B");
  original->SetCode(0);
  CQError* copy = original->MakeCopy();
  // Different pointers prove separate storage for both strings. The reads after the original is
  // deleted would otherwise touch freed memory.
  EXPECT_NE(copy->GetMessage(), original->GetMessage());
  EXPECT_NE(copy->GetCallStack(), original->GetCallStack());
  delete original;  // the copy must not depend on the original's storage
  EXPECT_STREQ(copy->GetMessage(), L"message");
  EXPECT_STREQ(copy->GetCallStack(), "A::B\n");
  delete copy;

  CQError bare(7);
  bare.SetCode(0);
  // Missing strings must stay null in the copy rather than turn into empty ones, since null is how
  // an absent message or call stack is told apart.
  CQError empty(0);
  CQError* emptyCopy = empty.MakeCopy();
  EXPECT_EQ(emptyCopy->GetCode(), 0);
  EXPECT_EQ(emptyCopy->GetMessage(), nullptr);
  EXPECT_EQ(emptyCopy->GetCallStack(), nullptr);
  delete emptyCopy;
}

TEST(CQError, NewHandlerTurnsAllocationFailureIntoCode1) {
  // The new handler is a setting of the whole process, so it is installed here and taken out again
  // below before the results are checked.
  InstallCQErrorNewHandler();
  const lv_test::CaughtError e = lv_test::Catch([] {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' throwing operator new reports out-of-memory and aborts
    // without calling the new handler (AddressSanitizer even with
    // allocator_may_return_null=1): call the installed handler as operator
    // new would on a failed allocation.
    if (std::new_handler handler = std::get_new_handler()) handler();
#else
    // Larger than any address space: operator new fails and calls the handler.
    volatile size_t huge = static_cast<size_t>(1) << 62;
    // The volatile size and pointer keep the compiler from reasoning the allocation away, so
    // operator new really runs and fails.
    void* volatile p = ::operator new(huge);
    ::operator delete(p);
#endif
  });
  // With no handler set, a later failed allocation in this process throws std::bad_alloc again
  // instead of a CQError.
  std::set_new_handler(nullptr);
  ASSERT_TRUE(e.thrown) << "allocation unexpectedly succeeded";
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.message, "Error allocating memory.");
}

// Runs in a fresh temporary directory, since reports land in the current one.
class ErrorReportTest : public ::testing::Test {
 protected:
  // The process id and test name keep test processes running at the same time out of each other's
  // folders, and a leftover folder is removed first. The report number goes back to 1 because the
  // tests expect exact file names. The presenter stores a copy of the lines, so they can be
  // checked after the dialog is gone.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("lv_error_report_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    ResetErrorReportNumberForTesting(1);
    previous_ = SetErrorPresenter([this](CQErrorDlg& dlg) { shown_.push_back(dlg.Lines()); });
  }
  // The presenter captures this fixture, so it must be replaced before the fixture is destroyed.
  // The working directory is left before it is deleted, since some platforms refuse to remove the
  // current one.
  void TearDown() override {
    SetErrorPresenter(previous_);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Binary mode keeps the carriage returns, which text mode would strip on Windows and so hide
  // from the comparisons.
  static std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path old_, dir_;
  CQErrorPresenter previous_;
  // Holds one entry per presented dialog, in order of display, and each entry is that dialog's
  // list of lines.
  std::vector<std::vector<std::wstring>> shown_;
};

TEST_F(ErrorReportTest, DialogLinesForMessageAndDetails) {
  CQError* e = new CQError("Invalid sample rate.");
  e->AddToCallStack("CQCArrayTD::Set");
  e->AddToCallStack("CQCArrayTD::MakeCopy");
  // The dialog works on a copy because the test goes on using the original and deletes it while
  // the dialog still exists.
  CQErrorDlg dlg(e->MakeCopy());
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Lines(), std::vector<std::wstring>{L"Invalid sample rate."});
  dlg.OnShowDetails();
  // The details are the message, a line with a single space, the heading and one line per stack
  // entry. The newline that ends the last entry produces the closing empty line.
  const std::vector<std::wstring> details = {L"Invalid sample rate.", L" ", L"Call stack:", L"CQCArrayTD::Set",
                                             L"CQCArrayTD::MakeCopy", L""};
  EXPECT_EQ(dlg.Lines(), details);
  delete e;

  CQErrorDlg twoLines(new CQError("first\nsecond"));
  twoLines.OnInitDialog();
  EXPECT_EQ(twoLines.Lines(), (std::vector<std::wstring>{L"first", L"second"}));

  CQErrorDlg empty(nullptr);
  empty.OnShowDetails();
  EXPECT_EQ(empty.Lines(), std::vector<std::wstring>{L"No error information"});
}

TEST_F(ErrorReportTest, NamedShownShowsTheErrorWithTheHandlersNameLast) {
  std::vector<std::vector<std::wstring>> details;
  // Replaces the fixture's presenter for this test so that the details are opened while the dialog
  // is still available. TearDown later restores the one that was active before the fixture.
  SetErrorPresenter([&](CQErrorDlg& dlg) {
    dlg.OnShowDetails();
    details.push_back(dlg.Lines());
  });
  bool ran = false;
  lv::NamedShown("CWPlot::OnPaint", [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(details.empty());
  // Named adds CQCArrayTD::MakeCopy during unwinding before NamedShown catches the error, so the
  // handler's name comes last.
  lv::NamedShown(std::string("CWPlot::OnCommand"), [] {
    lv::Named("CQCArrayTD::MakeCopy", [] { throw new CQError("Invalid sample rate.", "CQCArrayTD::Set"); });
  });
  const std::vector<std::wstring> expected = {L"Invalid sample rate.", L" ", L"Call stack:", L"CQCArrayTD::Set",
                                              L"CQCArrayTD::MakeCopy", L"CWPlot::OnCommand", L""};
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0], expected);
}

// What a handler returns after NamedShown: false when an error was shown,
// otherwise true or a bool body's own answer.
TEST_F(ErrorReportTest, NamedShownTellsWhetherTheBodyFinished) {
  EXPECT_TRUE(lv::NamedShown("A::Void", [] {}));
  EXPECT_TRUE(lv::NamedShown("A::True", [] { return true; }));
  // A body that answers false gives the same result as a failed one, so the return value alone
  // does not say that an error was shown. The empty list confirms that nothing was.
  EXPECT_FALSE(lv::NamedShown("A::False", [] { return false; }));
  EXPECT_TRUE(shown_.empty());
  // The return type is spelled out because a body that just throws would otherwise be deduced as
  // void, leaving the bool form untested.
  EXPECT_FALSE(lv::NamedShown(std::string("A::Throws"), []() -> bool { throw new CQError("Refused."); }));
  EXPECT_FALSE(lv::NamedShown("A::ThrowsVoid", [] { throw new CQError("Refused again."); }));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0], std::vector<std::wstring>{L"Refused."});
  EXPECT_EQ(shown_[1], std::vector<std::wstring>{L"Refused again."});
}

// A deliberate drop shows nothing, and only a CQError is dropped.
TEST_F(ErrorReportTest, SwallowedDropsACQErrorWithoutAWord) {
  int ran = 0;
  EXPECT_TRUE(lv::Swallowed("the count is only a hint", [&] { ++ran; }));
  EXPECT_FALSE(lv::Swallowed("the count is only a hint", [&] {
    ++ran;
    throw new CQError("Not counted.", "A::Count");
  }));
  // Both bodies were entered, so the false answer came from the dropped error and not from a body
  // that was skipped.
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(shown_.empty());
  EXPECT_THROW(lv::Swallowed("only CQError is meant", [] { throw std::runtime_error("other"); }),
               std::runtime_error);
}

TEST_F(ErrorReportTest, ShowErrorDialogPresentsAndDeletesTheError) {
  // Ownership passes to ShowErrorDialog, so the test does not delete the error. A null pointer
  // still brings up a dialog, with a fallback text.
  ShowErrorDialog(new CQError("Invalid number of points.", "A::B"));
  ShowErrorDialog(nullptr);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0], std::vector<std::wstring>{L"Invalid number of points."});
  EXPECT_EQ(shown_[1], std::vector<std::wstring>{L"No error information"});
}

TEST_F(ErrorReportTest, AnErrorThatOnlyCarriesAShutDownIsNotShown) {
  // A wait cut short by the program's end unwinds its handler through
  // NamedShown like any error; the user is told nothing, and the error is
  // still deleted (the leak checker of the sanitizer builds would see it).
  lv::NamedShown("CWSheet::OnOK", [] {
    CQError* e = new CQError(kCQErrorCodeShutDown, CQMessage{"The wait ended because the program is closing."});
    e->AddToCallStack("CWGetSetData::WaitForDone");
    throw e;
  });
  // The same code must also stay silent when the error is handed over directly, without NamedShown
  // in between.
  ShowErrorDialog(new CQError(kCQErrorCodeShutDown, CQMessage{"closing"}));
  EXPECT_TRUE(shown_.empty());
  // Any other code is shown.
  ShowErrorDialog(new CQError(4));
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(ErrorReportTest, ReportFileFormatWithInjectedTime) {
  CQError e("Invalid sample rate.");
  e.AddToCallStack("CQCArrayTD::Set");
  e.AddToCallStack("CQCArrayTD::MakeCopy");
  // Day, month, hour and minute are written without leading zeros and the seconds with three
  // decimals, so 9.25 becomes 9.250.
  const CQErrorReportTime t{3, 3, 2025, 14, 5, 9.25};
  e.WriteToFile(L"report.txt", t);
  EXPECT_EQ(ReadAll(dir_ / "report.txt"),
            "Time: 3-3-2025 14:5:9.250\r\n"
            "Error: Invalid sample rate.\r\n"
            "Call Stack: CQCArrayTD::Set\r\nCQCArrayTD::MakeCopy\r\n\r\n\r\n\r\n");

  // Absent parts are written as None specified. Three line ends close the report in both cases;
  // above they follow the one that belongs to the last stack entry.
  CQError none(0);
  none.WriteToFile(L"none.txt", t);
  EXPECT_EQ(ReadAll(dir_ / "none.txt"),
            "Time: 3-3-2025 14:5:9.250\r\nError: None specified\r\nCall Stack: None specified\r\n\r\n\r\n");
  EXPECT_FALSE(none.WriteToFile(nullptr, t));                     // ignored
  EXPECT_FALSE(none.WriteToFile(L"no such folder/x.txt", t));     // skipped, and said so
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no such folder"));
}

TEST_F(ErrorReportTest, WriteToFileNumbersReportsAcrossDialogs) {
  {
    // Creates the first report's file beforehand, to show that writing replaces an existing file
    // rather than appending to it.
    std::ofstream old(dir_ / "Error Details 1.txt");
    old << "old content that must be replaced";
  }
  CQErrorDlg first(new CQError("one"));
  first.OnWriteToFile();
  // The dialog names the report with its folder.
  EXPECT_EQ(first.Lines(),
            (std::vector<std::wstring>{L"Error details written to the file:", (dir_ / "Error Details 1.txt").wstring()}));
  // Writing again from the same dialog takes number 2, so the second dialog starts at 3. The
  // number belongs to the process and not to a dialog.
  first.OnWriteToFile();
  CQErrorDlg second(new CQError("two"));
  second.OnWriteToFile();
  EXPECT_EQ(second.Lines()[1], (dir_ / "Error Details 3.txt").wstring());
  EXPECT_NE(ReadAll(dir_ / "Error Details 1.txt").find("Error: one\r\n"), std::string::npos);
  EXPECT_NE(ReadAll(dir_ / "Error Details 2.txt").find("Error: one\r\n"), std::string::npos);
  EXPECT_NE(ReadAll(dir_ / "Error Details 3.txt").find("Error: two\r\n"), std::string::npos);
  // The time line of the real clock has the report's shape.
  EXPECT_EQ(ReadAll(dir_ / "Error Details 3.txt").rfind("Time: ", 0), 0u);
  // Show Details after Write to File rebuilds the list from the message.
  second.OnShowDetails();
  EXPECT_EQ(second.Lines(), std::vector<std::wstring>{L"two"});
}

// A report that cannot be written is reported as not written, never as written.
TEST_F(ErrorReportTest, AReportThatCannotBeWrittenIsSaidSo) {
  std::filesystem::create_directory(dir_ / "Error Details 1.txt");  // a folder where the file would go
  CQErrorDlg dlg(new CQError("one"));
  dlg.OnWriteToFile();
  EXPECT_EQ(dlg.Lines(), (std::vector<std::wstring>{L"The error details could not be written to the file:",
                                                     (dir_ / "Error Details 1.txt").wstring()}));
  // The failed attempt has used up number 1, so this one goes to number 2 and is not blocked by
  // the folder, which is still there.
  dlg.OnWriteToFile();
  EXPECT_EQ(dlg.Lines()[0], L"Error details written to the file:");
}

}  // namespace
