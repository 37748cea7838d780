#pragma once
// The field-help map: which help number (a row of TB_SEMBRIO) belongs to
// each window and to each of its controls. Names are the objectNames the
// windows give themselves and their controls, compared exactly: renaming a
// control in a window drops it back to the window's own number.
#include <QList>
#include <QString>

// One entry: window name, control name (empty for the window itself) and
// help number.
class TContextHelp {
public:
    TContextHelp(const QString &janela, const QString &controle, int idAjuda)
        : m_janela(janela), m_controle(controle), m_idAjuda(idAjuda)
    {
    }
    const QString &Janela() const { return m_janela; }
    const QString &Controle() const { return m_controle; }
    int IdAjuda() const { return m_idAjuda; }

private:
    QString m_janela;
    QString m_controle;
    int m_idAjuda;
};

class TListHelp {
public:
    TListHelp(); // fills the whole map, window by window
    TListHelp(const TListHelp &) = delete;
    TListHelp &operator=(const TListHelp &) = delete;

    int Count() const { return int(m_itens.size()); }
    const TContextHelp &Items(int indice) const { return m_itens.at(indice); }
    const QList<TContextHelp> &Itens() const { return m_itens; }

    // The entries in order; the window's entry (empty control) gives the
    // result so far, the control's own entry gives the result and ends the
    // search. So: a control without an entry gets its window's number, an
    // empty control name the window's number, a window without entries 0.
    int RetornaIdAjuda(const QString &janela, const QString &controle) const;

private:
    void adiciona(const QString &janela, const QString &controle, int idAjuda);
    QList<TContextHelp> m_itens;
};

// The map of the run, built on first use and read only afterwards.
const TListHelp &ListHelp();
