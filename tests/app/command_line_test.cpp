#include <gtest/gtest.h>

#include "publication/CommandLine.h"

namespace tw {
namespace {

TEST(CommandLine, SelectorLetters) {
    struct Case {
        const char* line;
        CommandLineAction action;
        bool tutto, impostazioni, maestri, listini, buoni, corsi;
        int32_t corso;
        bool messaggi;
    } cases[] = {
        {"", CommandLineAction::Run, true, false, false, false, false, false, 0, true},
        {"   ", CommandLineAction::Run, true, false, false, false, false, false, 0, true},
        {"R", CommandLineAction::EndAtOnce, true, false, false, false, false, false, 0, true},
        {"IR", CommandLineAction::EndAtOnce, true, false, false, false, false, false, 0, true},
        {"i", CommandLineAction::Run, true, false, false, false, false, false, 0, true},
        {"xyz", CommandLineAction::Run, true, false, false, false, false, false, 0, true},
        {"IM", CommandLineAction::Run, false, true, true, false, false, false, 0, true},
        {"L", CommandLineAction::Run, false, false, false, true, false, false, 0, true},
        {"B", CommandLineAction::Run, false, false, false, false, true, false, 0, true},
        {"C", CommandLineAction::Run, false, false, false, false, false, true, 0, true},
        {"CX", CommandLineAction::Run, false, false, false, false, false, true, 0, true},
        {"C152", CommandLineAction::Run, false, false, false, false, false, true, 152, true},
        {"C 45", CommandLineAction::Run, false, false, false, false, false, true, 45, true},
        {"C12B", CommandLineAction::Run, false, false, false, false, true, true, 12, true},
        {"XC7", CommandLineAction::Run, false, false, false, false, false, true, 7, false},
        {"C3 XC7", CommandLineAction::Run, false, false, false, false, false, true, 3, false},
        {"C2.5", CommandLineAction::Run, false, false, false, false, false, true, 2, true},
        {"C3.5", CommandLineAction::Run, false, false, false, false, false, true, 4, true},
        {"C99999999999", CommandLineAction::Invalid, false, false, false, false, false, true, 0, true},
    };
    for (const auto& c : cases) {
        RunFlags f;
        std::string error;
        EXPECT_EQ(ReadCommandLine(c.line, f, &error), c.action) << c.line;
        if (c.action == CommandLineAction::Invalid) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (c.action != CommandLineAction::Run) continue;
        EXPECT_EQ(f.PubblicaTutto, c.tutto) << c.line;
        EXPECT_EQ(f.PubblicaImpostazioni, c.impostazioni) << c.line;
        EXPECT_EQ(f.PubblicaMaestri, c.maestri) << c.line;
        EXPECT_EQ(f.PubblicaListiniPrivate, c.listini) << c.line;
        EXPECT_EQ(f.PubblicaBuoni, c.buoni) << c.line;
        EXPECT_EQ(f.PubblicaCorsi, c.corsi) << c.line;
        EXPECT_EQ(f.CorsoSelezionato, c.corso) << c.line;
        EXPECT_EQ(f.MostraMessaggi, c.messaggi) << c.line;
        EXPECT_EQ(f.ModoSilenzioso, !c.messaggi) << c.line;
    }
}

TEST(CommandLine, PartsThatAreNoSelectorsAreFound) {
    struct Case {
        const char* line;
        const char* unknown;
    } cases[] = {
        {"", ""},
        {"IM", ""},
        {"C152", ""},
        {"C 45", ""},
        {"C12B", ""},
        {"XC7", ""},
        {"C2.5", ""},
        {"I, M; C3", ""},
        {"Q?!", "Q?!"},
        {"help", "help"},
        {"c152", "c152"},
        {"xyz", "xyz"},
        {"CX", "X"},              // X means something only before C
        {"C12 x", "x"},
        {"C3 XC7", "7"},          // the number of the first C counts; this one is not read
        {"C12 13", "13"},
        {"I-M", "-"},
        {"Iabc Mde", "abc de"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnknownParts(c.line), c.unknown) << c.line;
}

TEST(CommandLine, WhatTheRunWillPublish) {
    struct Case {
        const char* line;
        const char* published;
    } cases[] = {
        {"", "tutto"},
        {"xyz", "tutto"},
        {"IMLB", "impostazioni, maestri, listini delle lezioni private, tipi di buono"},
        {"C", "tutti i corsi"},
        {"XC152", "corso 152"},
        {"C12B", "tipi di buono, corso 12"},
    };
    for (const auto& c : cases) {
        RunFlags flags;
        ReadCommandLine(c.line, flags);
        EXPECT_EQ(PublishedParts(flags), c.published) << c.line;
    }
}

}  // namespace
}  // namespace tw
