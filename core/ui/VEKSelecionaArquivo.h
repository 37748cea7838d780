#pragma once
// SelecionaArquivo: the standard open-file dialog.
#include <QString>

class QWidget;

// Opens the dialog in `diretorioInicial` with the filter; returns the chosen
// file name trimmed, or `atual` unchanged when the dialog is cancelled. The
// filter is "Description|pattern[;pattern]|Description|pattern..." (as the
// callers write it) or already in Qt's "Description (*.x);;..." form.
QString SelecionaArquivo(const QString &diretorioInicial, const QString &filtro, const QString &atual = QString(),
                         QWidget *pai = nullptr);
// "Backup VEKOFFLINE|*.vek" -> "Backup VEKOFFLINE (*.vek)"; a text without
// '|' is returned as it is.
QString FiltroDialogoArquivo(const QString &filtro);
