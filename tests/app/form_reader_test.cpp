/*
 * Tests that FormReader builds a window from a parsed form description. A registry of fake classes
 * writes each creation, property, child attachment, reference, load and destruction into a shared
 * log, and the tests compare that log with the expected order. TestForm declares named members
 * that reading fills in. Further cases check the messages for faulty descriptions, overrides made
 * after reading, font and size scaling by pixels per inch, and the close handler.
 */
#include "app/form_reader.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include "app/form.h"
#include "data/exception.h"

namespace rowdesk {
namespace {

using Log = std::vector<std::string>;

// Turns a property value into log text: integers as digits, strings in quotes, booleans as words,
// identifiers by their name. Any other alternative shows as "[...]".
std::string Show(const PropertyValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&value)) return '"' + *s + '"';
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* id = std::get_if<Identifier>(&value)) return id->name;
  return "[...]";
}

// A non-visual component that writes everything done to it into a log.
class FakePart : public Component {
 public:
  explicit FakePart(Log& log) : log_(log) { log_.push_back("create FakePart"); }
  ~FakePart() override { log_.push_back("destroy " + Name()); }
  std::string_view ClassName() const override { return "FakePart"; }
  void SetProperty(std::string_view property, const PropertyValue& value) override {
    // Only the property Bogus goes to UnknownProperty; every other property is logged as accepted.
    if (property == "Bogus") UnknownProperty(property);
    log_.push_back(Name() + "." + std::string(property) + "=" + Show(value));
  }
  // Logs the target by its name, so the target must already be named when references are set. The
  // expected log shows this happens only after every entry has been read.
  void SetReference(std::string_view property, Component* target) override {
    log_.push_back(Name() + "." + std::string(property) + "->" + target->Name());
  }
  void AttachChild(Component* child) override {
    log_.push_back(Name() + " holds " + child->Name());
  }
  void Loaded(const LoadContext& context) override {
    (void)context;
    log_.push_back("load " + Name());
  }

 private:
  // The fixture's log; the destructor writes to it, so the log must outlive every part made from
  // the registry.
  Log& log_;
};

// A component that takes no children and no properties.
class FakeLeaf : public Component {
 public:
  // Overrides nothing but ClassName, so holding children and setting properties fall to
  // Component's defaults. The error cases expect both of these to be refused.
  std::string_view ClassName() const override { return "FakeLeaf"; }
};

// A visual component: a child control of the window.
class FakeControl : public QWidget, public Component {
 public:
  explicit FakeControl(Log& log) : log_(log) { log_.push_back("create FakeControl"); }
  ~FakeControl() override { log_.push_back("destroy " + Name()); }
  std::string_view ClassName() const override { return "FakeControl"; }
  void AttachChild(Component* child) override {
    log_.push_back(Name() + " holds " + child->Name());
  }
  void Loaded(const LoadContext& context) override {
    (void)context;
    log_.push_back("load " + Name());
  }

 private:
  Log& log_;
};

class TestForm : public Form {
 public:
  // Binds the names ctl and view to the pointer fields below, so a component read under that name
  // is stored there. Its class must fit the field's type, or reading fails with "Invalid class".
  explicit TestForm(Log& log) : log_(log) {
    DeclareMember("ctl", ctl);
    DeclareMember("view", view);
  }
  std::string_view ClassName() const override { return "TestForm"; }
  // Logs before calling Form::Loaded, which is why "load form" heads the load part of the log.
  void Loaded(const LoadContext& context) override {
    log_.push_back("load " + Name());
    Form::Loaded(context);
  }

  FakeControl* ctl = nullptr;
  FakePart* view = nullptr;

 private:
  Log& log_;
};

// A window whose member for "src" expects a control.
class StrictForm : public TestForm {
 public:
  // Because src is typed FakeControl*, a FakePart named src must be refused, which the final check
  // of the error test expects.
  explicit StrictForm(Log& log) : TestForm(log) { DeclareMember("src", src); }
  FakeControl* src = nullptr;
};

// view refers to src and src to tbl, both written further down. These forward references only work
// because references are resolved once the whole description has been read.
constexpr const char* kDescription = R"(TestForm form {
  Caption: "Test window"
  ClientWidth: 200
  ClientHeight: 100
  FakeControl ctl {
    FakePart view {
      Source: @src
      Value: 1
      FakePart col {
        Value: 2
      }
    }
    FakePart level {
      View: @view
    }
  }
  FakePart src {
    Data: @tbl
  }
  FakePart tbl {
    Value: 3
  }
})";

class FormReaderTest : public ::testing::Test {
 protected:
  FormReaderTest() {
    // The factories capture the fixture so that each new component writes to the same log_.
    registry_.Register("FakePart", [this] { return std::make_unique<FakePart>(log_); });
    registry_.Register("FakeControl", [this] { return std::make_unique<FakeControl>(log_); });
    registry_.Register("FakeLeaf", [] { return std::make_unique<FakeLeaf>(); });
  }

  // Reads `text` into `form` and returns the error message, or "" when none.
  std::string ReadFails(Form& form, const char* text) {
    // Only ReadError is caught here; any other exception from parsing or reading fails the test
    // outright.
    try {
      FormReader reader(form, registry_);
      reader.Read(ParseFormDescription(text, "t.form"));
    } catch (const ReadError& error) {
      return error.Message();
    }
    return "";
  }

  Log log_;
  ComponentRegistry registry_;
};

TEST_F(FormReaderTest, CreatesSetsResolvesAndLoadsInTheDescribedOrder) {
  auto form = std::make_unique<TestForm>(log_);
  FormReader reader(*form, registry_);
  reader.Read(ParseFormDescription(kDescription, "t.form"));
  log_.push_back("-- read");
  // Overriding after Read and before Load shows up as a second tbl.Value entry between the two
  // markers.
  reader.Override("tbl", "Value", std::int64_t{9});
  log_.push_back("-- overridden");
  reader.Load(LoadContext{});

  EXPECT_EQ(log_, (Log{
                      // Created in reading order, each attached to its parent entry and
                      // given its properties before its own nested entries are read.
                      "create FakeControl",
                      "create FakePart",
                      "ctl holds view",
                      "view.Value=1",
                      "create FakePart",
                      "view holds col",
                      "col.Value=2",
                      "create FakePart",
                      "ctl holds level",
                      "create FakePart",
                      "create FakePart",
                      "tbl.Value=3",
                      // References once everything is read, in reading order.
                      "view.Source->src",
                      "level.View->view",
                      "src.Data->tbl",
                      "-- read",
                      "tbl.Value=9",
                      "-- overridden",
                      // The window first, then each component after everything nested in it.
                      "load form",
                      "load col",
                      "load view",
                      "load level",
                      "load ctl",
                      "load src",
                      "load tbl",
                  }));
  // LoadList holds the components in the same order in which Load called Loaded on them.
  std::vector<std::string> loadOrder;
  for (Component* component : reader.LoadList()) loadOrder.push_back(component->Name());
  EXPECT_EQ(loadOrder, (Log{"form", "col", "view", "level", "ctl", "src", "tbl"}));

  // Members refer to their components; the window owns all of them.
  ASSERT_NE(form->ctl, nullptr);
  EXPECT_EQ(form->ctl->Name(), "ctl");
  ASSERT_NE(form->view, nullptr);
  EXPECT_EQ(form->view->Name(), "view");
  // Six components are counted: ctl, view, col, level, src and tbl. The window itself is not among
  // them.
  EXPECT_EQ(form->Components().size(), 6u);
  // The child control belongs to the window and fills its client area.
  EXPECT_EQ(form->ctl->parentWidget(), form.get());
  EXPECT_EQ(form->size(), QSize(200, 100));
  // ctl is the only child control, so it takes the whole 200 by 100 client area given by
  // ClientWidth and ClientHeight.
  EXPECT_EQ(form->ctl->geometry(), QRect(0, 0, 200, 100));
  EXPECT_EQ(form->windowTitle(), "Test window");
  // And keeps filling it when the window is resized.
  form->show();
  form->resize(300, 150);
  // The child's geometry follows the resize only after events have been processed, so the check
  // polls for up to two seconds.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return form->ctl->geometry() == QRect(0, 0, 300, 150); }, 2000));

  // Destroyed with the window: the child control first, then the rest, last
  // created first.
  log_.clear();
  form.reset();
  // The non-visual parts were created in the order view, col, level, src, tbl. Reversed, that
  // gives tbl, src, level, col, view, which follows destroy ctl.
  EXPECT_EQ(log_, (Log{"destroy ctl", "destroy tbl", "destroy src", "destroy level", "destroy col",
                       "destroy view"}));
}

TEST_F(FormReaderTest, ReportsFaultsOfTheDescription) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case reads into a fresh TestForm, so one case's components cannot clash with the next
  // case's.
  const Case cases[] = {
      {"Other form { }", "The description of TestForm is one of Other"},
      {"TestForm form { Nope n { } }", "Class Nope not found"},
      {"TestForm form { FakePart a { Ref: @missing } }",
       "Error reading a.Ref: Component missing not found"},
      {"TestForm form { FakePart a { } FakePart a { } }", "A component named a already exists"},
      {"TestForm form { FakePart form { } }", "A component named form already exists"},
      {"TestForm form { FakeLeaf leaf { FakePart inner { } } }",
       "FakeLeaf cannot hold FakePart 'inner'"},
      {"TestForm form { FakeLeaf leaf { X: 1 } }", "Error reading leaf.X: Property does not exist"},
      {"TestForm form { Bogus: 1 }", "Error reading form.Bogus: Property does not exist"},
      {"TestForm form { ClientWidth: \"wide\" }",
       "Error reading form.ClientWidth: Invalid property value"},
      {"TestForm form { Color: clNoSuchColour }",
       "Error reading form.Color: Invalid property value"},
      {"TestForm form { Font.Style: [fsBlinking] }",
       "Error reading form.Font.Style: Invalid property value"},
      {"TestForm form { FakeLeaf ctl { } }", "Invalid class FakeLeaf for component ctl"},
  };
  for (const Case& c : cases) {
    TestForm form(log_);
    EXPECT_EQ(ReadFails(form, c.text), c.error) << c.text;
  }
  StrictForm strict(log_);
  EXPECT_EQ(ReadFails(strict, "TestForm form { FakePart src { } }"),
            "Invalid class FakePart for component src");
}

TEST_F(FormReaderTest, AnOverrideOfAnUnknownComponentFails) {
  TestForm form(log_);
  FormReader reader(form, registry_);
  reader.Read(ParseFormDescription(kDescription, "t.form"));
  // An unknown component name throws, whereas the window's name is accepted in the same way as a
  // component's.
  EXPECT_THROW(reader.Override("nobody", "Value", std::int64_t{1}), ReadError);
  // The window's own properties can be overridden as well.
  reader.Override("form", "Caption", std::string("Other"));
  EXPECT_EQ(form.windowTitle(), "Other");
}

TEST_F(FormReaderTest, TheWindowTakesItsFontAndScalesFromTheDescriptionsDensity) {
  TestForm form(log_);
  FormReader reader(form, registry_);
  reader.Read(ParseFormDescription(R"(TestForm form {
      Font.Name: "No Such Family Anywhere"
      Font.Height: -15
      Font.Style: [fsBold, fsItalic]
      PixelsPerInch: 120
      ClientWidth: 150
      ClientHeight: 101
    })",
                                   "t.form"));
  reader.Load(LoadContext{});
  // Stated at 120 pixels per inch: 150 * 96 / 120 = 120, 101 * 96 / 120 = 80.8 -> 81,
  // font 15 * 96 / 120 = 12.
  EXPECT_EQ(form.size(), QSize(120, 81));
  EXPECT_EQ(form.font().pixelSize(), 12);
  EXPECT_TRUE(form.font().bold());
  EXPECT_TRUE(form.font().italic());
  // An unknown family falls back to the system's font, not to the name asked for.
  EXPECT_EQ(form.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST_F(FormReaderTest, CloseRunsTheHandlerAndKeepsTheWindow) {
  TestForm form(log_);
  form.show();
  int calls = 0;
  // While a close handler is set, close() runs it and returns false, so the window stays visible.
  // Setting the handler to nullptr restores the normal close.
  form.SetCloseHandler([&calls] { ++calls; });
  EXPECT_FALSE(form.close());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(form.isVisible());
  form.SetCloseHandler(nullptr);
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace rowdesk
