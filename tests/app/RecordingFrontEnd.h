// A front-end that records what the run asks it to show, for tests of whole runs.
#pragma once

#include <string>
#include <vector>

#include "publication/FrontEnd.h"

namespace tw {

class RecordingFrontEnd : public FrontEnd {
public:
    struct Box {
        std::string text, title;
        MsgIcon icon;
    };
    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        boxes.push_back({text, title, icon});
    }
    MousePointer GetMousePointer() const override { return pointer; }
    void SetMousePointer(MousePointer p) override { pointer = p; }
    void DoEvents() override { ++events; }
    void SetCaption(const std::string& t) override { caption = t; }
    void SetSchoolCode(const std::string& t) override { schoolCode = t; }
    void SetSchoolId(const std::string& t) override { schoolId = t; }
    void SetProgress(const std::string& t) override { progress.push_back(t); }
    void ShowProgress(bool v) override { progressVisible = v; }
    void SetCycleCaption(const std::string& t) override { cycleCaptions.push_back(t); }
    void SetServerLabel(const std::string& t) override { server = t; }
    void Collapse() override { collapsed = true; }
    void ReportStop(const std::string& t) override { stops.push_back(t); }
    void Warning(const std::string& t) override { warnings.push_back(t); }
    void ShowSummary(const std::string& t) override { summaries.push_back(t); }

    std::vector<Box> boxes;
    std::vector<std::string> progress, cycleCaptions, stops, warnings, summaries;
    std::string caption, schoolCode, schoolId, server;
    MousePointer pointer = MousePointer::Default;
    bool progressVisible = false, collapsed = false;
    int events = 0;
};

}  // namespace tw
