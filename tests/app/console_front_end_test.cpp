#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app/FrontEnd.h"

namespace tw {
namespace {

// Captures what the console front-end prints (standard output is not a terminal here, so
// progress comes as one line per change).
class Captured {
public:
    Captured() : outOld_(std::cout.rdbuf(out.rdbuf())), errOld_(std::cerr.rdbuf(err.rdbuf())) {}
    ~Captured() {
        std::cout.rdbuf(outOld_);
        std::cerr.rdbuf(errOld_);
    }
    std::stringstream out, err;

private:
    std::streambuf* outOld_;
    std::streambuf* errOld_;
};

TEST(ConsoleFrontEnd, PrintsProgressMessagesAndStops) {
    Captured c;
    {
        auto ui = MakeConsoleFrontEnd();
        ui->SetCaption("Tarvelo WEB 1.0.0");
        ui->SetSchoolCode("DEMO");
        ui->SetProgress("hidden until shown");
        ui->ShowProgress(true);
        ui->SetProgress("Aggiunto il Corso :A");
        ui->SetProgress("Aggiunto il Corso :A");  // unchanged: not printed again
        ui->MsgBox("riga uno\rriga due", MsgIcon::Information, "OK !");
        ui->ReportStop("Pubblicazione interrotta");
        ui->Collapse();
        ui->SetProgress("after the collapse");
        ui->MsgBox("never", MsgIcon::Critical, "x");
        ui->ReportStop("never");
    }
    EXPECT_EQ(c.out.str(),
              "Tarvelo WEB 1.0.0\n"
              "Scuola: DEMO\n"
              "hidden until shown\n"
              "Aggiunto il Corso :A\n"
              "[INFO] OK !: riga uno\nriga due\n");
    EXPECT_EQ(c.err.str(), "tarveloweb: Pubblicazione interrotta\n");
}

TEST(SilentFrontEnd, PrintsNothing) {
    Captured c;
    auto ui = MakeSilentFrontEnd();
    ui->SetCaption("x");
    ui->ShowProgress(true);
    ui->SetProgress("y");
    ui->MsgBox("z", MsgIcon::Critical, "t");
    ui->ReportStop("stop");
    ui->SetMousePointer(MousePointer::Hourglass);
    EXPECT_EQ(ui->GetMousePointer(), MousePointer::Hourglass);
    EXPECT_EQ(c.out.str(), "");
    EXPECT_EQ(c.err.str(), "");
}

}  // namespace
}  // namespace tw
