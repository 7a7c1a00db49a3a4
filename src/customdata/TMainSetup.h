#pragma once
// The setup window: the definition screens that are frames, one per tab, in two groups
// (workflow and classes; correspondence lookup tables). A tab shows only under its right; a
// frame the program does not have leaves its tab out.
#include "common/ScreenKit.h"
#include "platform/web/Form.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class PageControl;
class TabSheet;
} // namespace platform::web

class TMainSetup : public platform::web::Form {
public:
    static constexpr const char* kFormName = "MainSetup";

    // One tab: its name, caption (until its frame gives one), the frame's registered class,
    // the right the window tests to show the tab and the right the frame itself needs.
    struct TabEntry {
        std::string name;
        platform::web::Text caption;
        std::string frameClass;
        std::string tabRight;
        std::string frameRight;
    };
    static const std::vector<TabEntry>& WorkflowTabs();
    static const std::vector<TabEntry>& TreatmentTabs();

    explicit TMainSetup(platform::web::Session& session);
    ~TMainSetup() override;

    kit::CaptionFrame* FormCap;
    platform::web::Button* btnExit;
    platform::web::PageControl* pgc2;
    platform::web::TabSheet* Pg1;
    platform::web::TabSheet* Pg2;
    platform::web::PageControl* pg;
    platform::web::PageControl* x11PageControl1;

    void FormCreate();

private:
    void fill(platform::web::TabSheet* tab, const TabEntry& e);
};

void ShowMainSetup();
