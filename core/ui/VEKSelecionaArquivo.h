#pragma once
// SelecionaArquivo: the standard open-file dialog.
#include <QString>

class QFileDialog;
class QWidget;

// Opens the dialog in `diretorioInicial` with the filter; returns the chosen
// file name trimmed, or `atual` unchanged when the dialog is cancelled. The
// filter is "Description|pattern[;pattern]|Description|pattern..." (as the
// callers write it) or already in Qt's "Description (*.x);;..." form.
QString SelecionaArquivo(const QString &diretorioInicial, const QString &filtro, const QString &atual = QString(),
                         QWidget *pai = nullptr);
// The folder chooser with the caption `titulo`; empty when cancelled.
QString SelecionaPasta(const QString &titulo, const QString &diretorioInicial, QWidget *pai = nullptr);
// "Backup VEKOFFLINE|*.vek" -> "Backup VEKOFFLINE (*.vek)"; a text without
// '|' is returned as it is.
QString FiltroDialogoArquivo(const QString &filtro);
// Every file dialog of the program: Qt's own dialog (translated with the
// program) in the detail view, its size, type and date columns as wide as
// what they show, the whole dialog inside the screen.
void PreparaDialogoArquivo(QFileDialog &dialogo);
