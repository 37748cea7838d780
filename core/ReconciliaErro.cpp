/*
 * Logs a failed dataset change, asks the user what to do with the pending changes and returns the
 * answer as the action. The log entry is written before the dialog opens, so it does not depend on
 * the answer.
 */
#include "ReconciliaErro.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"

using namespace vek;

dataset::AcaoReconciliacao ReconciliaErroAtualizacao(dataset::ConjuntoDados &conjunto,
                                                     const dataset::ErroAplicacao &erro)
{
    // This general wording stays when the error does not identify the kind of command.
    QString operacao = QStringLiteral("Erro ao gravar as alterações");
    if (erro.identificado) {
        switch (erro.tipo) {
        case dataset::ComandoSql::Insercao: operacao = QStringLiteral("Erro ao incluir o registro"); break;
        case dataset::ComandoSql::Atualizacao: operacao = QStringLiteral("Erro ao alterar o registro"); break;
        case dataset::ComandoSql::Exclusao: operacao = QStringLiteral("Erro ao excluir o registro"); break;
        }
    }
    // The dataset's own name stands in when it has no update table set.
    const QString tabela = conjunto.tabelaAtualizacao().isEmpty() ? conjunto.nome() : conjunto.tabelaAtualizacao();
    log::info(QStringLiteral("[{6C2E8A41-93D7-4B05-A1F6-2D8E57C3B019}] %1 (%2): %3").arg(operacao, tabela, erro.mensagem));
    const dialogs::Botao b = dialogs::MessageDlg(
        QStringLiteral("%1 (%2):\n%3\n\nAbortar mantém as alterações para corrigi-las; Cancelar desfaz as alterações "
                       "pendentes.")
            .arg(operacao, tabela, erro.mensagem),
        dialogs::Tipo::Erro, dialogs::Abortar | dialogs::Cancelar);
    // Only an explicit Cancelar discards the changes; any other result keeps them.
    return b == dialogs::Cancelar ? dataset::AcaoReconciliacao::Cancelar : dataset::AcaoReconciliacao::Abortar;
}
