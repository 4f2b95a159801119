#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app/ConsoleFrontEnd.h"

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
        auto ui = MakeConsoleFrontEnd(false, false);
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

// The window's fields appear when the window would: a run that ends at once (R) or a
// refused start prints no caption of its own before its message.
TEST(ConsoleFrontEnd, FieldsWaitUntilTheWindowIsShown) {
    {
        Captured c;
        auto ui = MakeConsoleFrontEnd(false, false);
        ui->SetCaption("Tarvelo WEB 1.0.0");
        ui->SetSchoolCode("DEMO");
        ui->Unload();
        ui.reset();
        EXPECT_EQ(c.out.str(), "");
    }
    {
        Captured c;
        auto ui = MakeConsoleFrontEnd(false, false);
        ui->SetCaption("Tarvelo WEB 1.0.0");
        ui->SetSchoolId(" 0");
        ui->MsgBox("Connessione al server mancante\rDatabase WEB: file x", MsgIcon::Critical, "TarveloWEB");
        ui->Show();
        ui->SetServerLabel("cloud.sqlite");
        ui.reset();
        EXPECT_EQ(c.out.str(),
                  "Tarvelo WEB 1.0.0\nId scuola:  0\n[ERROR] TarveloWEB: Connessione al server mancante\nDatabase WEB: file x\n"
                  "Database WEB: cloud.sqlite\n");
    }
}

// Unattended (collapsed): nothing on standard output; stops and warnings on standard error
// only for a person at a terminal, never into a scheduler's capture.
TEST(ConsoleFrontEnd, UnattendedRunWritesToStandardErrorOnlyWhenItIsATerminal) {
    for (bool errorIsTerminal : {false, true}) {
        Captured c;
        {
            auto ui = MakeConsoleFrontEnd(false, errorIsTerminal);
            ui->SetCaption("Tarvelo WEB 1.0.0");
            ui->Collapse();
            ui->Show();
            ui->ShowProgress(true);
            ui->SetProgress("Aggiunto il Corso :A");
            ui->MsgBox("box", MsgIcon::Critical, "t");
            ui->Warning("Riga di comando: non compreso \"x\"");
            ui->ReportStop("Connessione al server mancante\rreason");
        }
        EXPECT_EQ(c.out.str(), "") << errorIsTerminal;
        EXPECT_EQ(c.err.str(), errorIsTerminal ? "tarveloweb: Riga di comando: non compreso \"x\"\n"
                                                 "tarveloweb: Connessione al server mancante\nreason\n"
                                               : "");
    }
}

// A school's text or a driver's message holding terminal sequences (ESC, BEL, the C1 CSI)
// is printed with them escaped, on both streams and the terminal's repainted line too; the
// message's own line breaks still break lines.
TEST(ConsoleFrontEnd, ControlCharactersArePrintedEscaped) {
    for (bool terminal : {false, true}) {
        Captured c;
        {
            auto ui = MakeConsoleFrontEnd(terminal, terminal);
            ui->SetCaption("Tarvelo WEB\x1b]0;x\x07");
            ui->SetSchoolCode("DE\x1b[2JMO");
            ui->ShowProgress(true);
            ui->SetProgress("Aggiunto il Corso :Sci\x1b[8m\xc2\x9b" "31m");
            ui->ShowProgress(false);
            ui->MsgBox("Pubblicazione interrotta\rcorso \x1b[5mA\x7f", MsgIcon::Critical, "Tarvelo\x1b[1m");
            ui->ShowSummary("t_Corsi: 1\x08 written\n");
            ui->ReportStop("value too long: 'Sci\x1b[2J'\r(SQLSTATE 22001)");
            ui->Warning("Riga di comando: non compreso \"\x1b[A\"");
        }
        const std::string progress = "Aggiunto il Corso :Sci\\x1B[8m\\u009B31m";
        EXPECT_EQ(c.out.str(), "Tarvelo WEB\\x1B]0;x\\x07\n"
                               "Scuola: DE\\x1B[2JMO\n" +
                                   (terminal ? "\r\033[K\r\033[K" + progress + "\n" : progress + "\n") +
                                   "[ERROR] Tarvelo\\x1B[1m: Pubblicazione interrotta\ncorso \\x1B[5mA\\x7F\n"
                                   "t_Corsi: 1\\x08 written\n")
            << terminal;
        EXPECT_EQ(c.err.str(), "tarveloweb: value too long: 'Sci\\x1B[2J'\n(SQLSTATE 22001)\n"
                               "tarveloweb: Riga di comando: non compreso \"\\x1B[A\"\n")
            << terminal;
    }
}

}  // namespace
}  // namespace tw
