// SPDX-License-Identifier: MIT
// German texts. Keep the IDs, the placeholders of 11 in their order, the ": " that ends 25 and
// 36, the line feed that ends 73, and the file patterns of 60 as they are in English.
#include "core/base/CatalogueTables.h"

namespace {

// Holds the German texts under the same 69 numbers as the English table, so a number means the
// same message in both. The table is constant data built at compile time, and the function at the
// end exposes it as a read-only span. There is no fallback to English inside it: an ID left out
// here simply has no German entry. Texts 8, 9, 58, 59 and 61 are equal in both languages and are
// still listed, which keeps the two sets of numbers complete.
constexpr CatalogEntry kGerman[] = {
    {1, "Konfiguration"},
    {2, "Verbindungsart"},
    {3, "Datei senden"},
    {4, "Dateiauswahl"},
    {5, "Parameter serielle Schnittstelle"},
    {6, "Parameter virtuelle Schnittstelle"},
    {7, "Keiner"},
    {8, "USB"},
    {9, "RS-232"},
    {10, "USB-VCom"},
    {11, "\nModus: %s; Leser-ID: %010d; Versionen: %04d/%04d/%04d"},
    {12, "Die Kommunikation mit dem Lesegerät war erfolgreich."},
    {13, "Die Kommunikation mit dem Lesegerät ist fehlgeschlagen."},
    {14, "Das USB-Gerät kann nicht geöffnet werden."},
    {15, "Die serielle Schnittstelle kann nicht geöffnet werden."},
    {16,
     "Das Lesegerät ist entweder nicht mit dem Computer verbunden oder nicht richtig für den "
     "aktuellen Kommunikationsmodus konfiguriert."},
    {17, "Die Verbindung mit dem Lesegerät wurde nicht initialisiert."},
    {18, "Der aktuelle Verbindungsmodus ist ungültig."},
    {19, "Es konnten keine Daten an das Lesegerät gesendet werden."},
    {20, "Vom Lesegerät wurden keine Daten empfangen."},
    {21, "Zeitüberschreitung bei der Kommunikation mit dem Lesegerät."},
    {22, "Der Paketkopf ist ungültig."},
    {23, "Die Kommunikation mit dem Lesegerät wurde abgebrochen."},
    {24, "Vom Lesegerät wurde eine unerwartete Antwort empfangen."},
    {25, "Folgender Antworttyp wurde unerwartet vom Lesegerät empfangen: "},
    {26, "Vom Lesegerät wurde im Rohdatenmodus eine unbekannte Antwort empfangen."},
    {27, "Vom Lesegerät wurde im Paketmodus eine unbekannte Antwort empfangen."},
    {28, "Die Größe des Datenpuffers ist ungültig."},
    {29, "Der angegebene Dateityp wird nicht unterstützt."},
    {30, "Im Bootloader-Modus können nur .bdl- und .dl-Dateien übertragen werden."},
    {31, "Die Größe der Datendatei ist ungültig."},
    {32, "Die Datendatei kann nicht geöffnet werden."},
    {33, "Die Datendatei kann nicht gelesen werden."},
    {34, "Die Datei kann nicht übertragen werden."},
    {35, "Die angeforderten Einstellungen des Lesegeräts können nicht abgerufen werden."},
    {36, "Folgender Befehlstyp wird nicht unterstützt: "},
    {37, "Unbekannter Fehlerzustand."},
    {50, "Übertrage"},
    {51, "Warten auf die Installation der Firmware-Datei..."},
    {52, "Warten auf den Neustart des Lesegeräts..."},
    {53, "Warten auf die Neuformatierung des Dateisystems..."},
    {54, "Die .zip-Datei wurde erfolgreich übertragen."},
    {55, "Die .zip-Datei wurde nicht übertragen."},
    {56, "Die Datei wurde erfolgreich übertragen."},
    {57, "Die Datei wurde nicht übertragen."},
    {58, "Pellorin"},
    {59, "Version"},
    {60,
     "Alle Leserdateien (*.adl; *.bdl; *.vtb; *.dl; *.imf; *.img; *.js; *.kb; *.mdl; *.rdl; "
     "*.zip)|*.adl;*.bdl;*.vtb;*.dl;*.imf;*.img;*.js;*.kb;*.mdl;*.rdl;*.zip|"
     "Bootlader Dateien (*.bdl; *.mdl)|*.bdl;*.mdl|"
     "Leser Befehlsdateien (*.vtb)|*.vtb|"
     "Leser Applikationen (*.adl; *.dl)|*.adl;*.dl|"
     "Trivex Regeldateien (*.imf)|*.imf|"
     "Bilder (*.img)|*.img|"
     "JavaScript Dateien (*.js)|*.js|"
     "Keyboard Map Dateien (*.kb)|*.kb|"
     "Radio Firmware Dateien (*.rdl)|*.rdl|"
     "Zip Archive (*.zip)|*.zip|"
     "Alle Dateien (*.*)|*.*||"},
    {61, "..."},
    {70, "Die Datei kann nicht in ein temporäres Verzeichnis entpackt werden."},
    {71, "Das temporäre Verzeichnis für die Zip-Datei kann nicht erstellt werden."},
    {72, "Das temporäre Verzeichnis für die Zip-Datei kann nicht ermittelt werden."},
    {73,
     "Der Entpackordner enthält einen ungültigen Unterordner. Löschen Sie den folgenden "
     "temporären Ordner von Hand und übertragen Sie die .zip-Datei erneut:\n"},
    {74, "Falscher Dateipfad."},
    {75, "Die Anmeldung für Gerätebenachrichtigungen ist fehlgeschlagen."},
    {76,
     "Die Verbindung mit dem Lesegerät konnte nach dem erneuten Anschließen an den Computer "
     "nicht automatisch wiederhergestellt werden."},
    {77,
     "Die Versionsnummer in der Firmware-Datei ist größer als die höchste zulässige "
     "Versionsnummer."},
    {78,
     "Die Versionsnummer in der Firmware-Datei ist kleiner als die niedrigste zulässige "
     "Versionsnummer."},
    {79,
     "Die Bootloader-Version des Lesegeräts muss zuerst aktualisiert werden, bevor diese "
     ".dl-Datei übertragen werden kann."},
    {80, "Die .dl-Datei kann wegen einer abweichenden OEM-ID nicht übertragen werden."},
    {81,
     "Die .bdl-Datei kann wegen einer abweichenden OEM-ID nicht übertragen werden. Bitte "
     "prüfen Sie, ob sich das Lesegerät im Bootloader-Modus befindet."},
    // The front ends' own words.
    {300, "aktuell"},
    {301, "gesamt"},
    {302, "Übertragen:"},
    {303,
     "Das Lesegerät installiert möglicherweise noch die Firmware oder startet neu: lassen "
     "Sie es angeschlossen und eingeschaltet, bis es wieder antwortet."},
    {304, "Abbruch: Der laufende Befehl wird erst beendet (erneut Strg+C beendet sofort)."},
    // The wizard's result text after a cancel that came once the reader had the whole file.
    {305, "Die Datei wurde an das Lesegerät gesendet."},
    // A firmware file whose version the reader already runs, and a run that sent nothing so.
    {320, "Bereits installiert:"},
    {321, "Nichts zu tun: Alle Dateien sind bereits installiert."},
};

}  // namespace

// The placeholders of text 11 take their arguments by position, first a string and then four
// integers. Mode "USB", ID 42 and versions 1, 2 and 3 give "Modus: USB; Leser-ID: 0000000042;
// Versionen: 0001/0002/0003" after the leading line feed. If a translation moved %s behind %010d,
// a number would be read as a pointer to text. In text 60 only the words of a label may change:
// the bars separate the fields, and the pattern after each label is what selects files.
std::span<const CatalogEntry> GermanCatalog() {
    // The size of a text counts bytes, not letters. In UTF-8 an umlaut takes two bytes, so
    // "Lesegerät" has nine letters but ten bytes, and a buffer or column width worked out from
    // letters comes out too small. Cutting a text at a fixed byte count can also split an umlaut
    // and leave an invalid sequence. As with the English table, the view stays valid for the whole
    // run and its length follows the array.
    return kGerman;
}
