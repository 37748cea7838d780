#pragma once
// TfrmSelecionaEmitente: makes one emitter the current one. Opened after the
// login (origin "Login") and from the menu. A double click, the confirm
// button or Enter in the grid choose the row under the cursor.
#include "core/ui/VEKAncestralLocal.h"

class QTableView;
class TdmEmitente;

class TfrmSelecionaEmitente : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Null: the process's dmEmitente().
    explicit TfrmSelecionaEmitente(TdmEmitente *emitentes = nullptr, QWidget *parent = nullptr);

    static inline const QString kOrigemLogin = QStringLiteral("Login");

    // ---- design
    QTableView *gridEmitentes;
    QToolButton *sbtnConfirmaSelecao;

    // Who opened the window ("Login" after the login).
    void DefineOrigem(const QString &origem) { m_origem = origem; }
    QString Origem() const { return m_origem; }
    // The emitter chosen, or "" when the window closed without a choice.
    QString CodEmitenteSelecionado() const { return m_codEmitenteSelecionado; }
    // Opened after the login, closed without a choice, and the user answered
    // Yes to "Deseja SAIR do sistema?": the caller ends the program.
    bool SaidaSolicitada() const { return m_saidaSolicitada; }

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void ConfirmaSelecao();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    TdmEmitente &m_emitentes;
    QString m_origem;
    QString m_codEmitenteSelecionado;
    bool m_saidaSolicitada = false;
};
