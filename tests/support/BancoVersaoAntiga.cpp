/*
 * Turns a current database back into one of an earlier version, so that updates can be tested from
 * it. rebaixaVersao collects the statements that undo each later version, runs them as one script,
 * and then sets the stored version and the parameter checksum in a second transaction. The
 * checksum has to come last, because it is computed from the parameter rows that the earlier steps
 * change.
 */
#include "BancoVersaoAntiga.h"

#include "core/AtualizacaoBase.h"
#include "core/URXFWUtils.h"
#include "core/VEKUtils.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/Script.h"

using vek::atualizacao::comparaVersoes;

// The versions are in ascending order. The list is built on the first call and shared by later
// ones.
const QStringList &versoesAntigas()
{
    static const QStringList v{"1.00.00", "1.01.00", "1.02.00", "1.02.01", "1.02.02", "1.02.03",
                               "1.02.04", "1.03.00", "1.03.01", "1.04.00", "1.04.01"};
    return v;
}

// The steps add up, newest first. For "1.02.03" the blocks for 1.04.01, 1.04.00, 1.03.00 and
// 1.02.04 apply, while those for 1.02.03 and 1.02.02 do not, because a version is not before
// itself.
void rebaixaVersao(vek::db::Conexao &conexao, const QString &versao)
{
    auto antesDe = [&](const char *v) { return comparaVersoes(versao, QString::fromLatin1(v)) < 0; };
    QString script;
    // Earlier versions kept the scrambled password and answers themselves,
    // in narrower columns, and counted no wrong answers.
    if (antesDe("1.04.01"))
        script += "DROP TABLE TENTATIVAS_SENHA;\n"
                  "DROP INDEX IX_NOTA_FISCAL_BUSCA_REMETENTE;\n"
                  "DROP INDEX IX_NOTA_FISCAL_BUSCA_DESTINAT;\n"
                  "DROP INDEX IX_NOTA_FISCAL_BUSCA_NATUREZA;\n"
                  "DROP INDEX IX_NOTA_FISCAL_BUSCA_TIPO;\n"
                  "DROP INDEX IX_NOTA_FISCAL_REMETENTE_CPF;\n"
                  "DROP INDEX IX_NOTA_FISCAL_DESTINAT_CPF;\n";
    if (antesDe("1.04.00"))
        script += "DELETE FROM PARAMETROS WHERE CAMPO = 'PrimeiroExpurgoBase';\n";
    // Besides dropping what came later, this puts back a table that the earlier versions still
    // had.
    if (antesDe("1.03.00"))
        script += "DROP TABLE TB_CONFIG_ATUAL_ONLINE;\n"
                  "DROP TABLE TB_SEMBRIO;\n"
                  "DROP GENERATOR TB_SEMBRIO_GEN;\n"
                  "DROP TABLE TB_MENSAGENS_ONLINE;\n"
                  "DROP TABLE TBWEB_SERVICE;\n"
                  "ALTER TABLE MUNICIPIO DROP FL_ATIVO;\n"
                  "ALTER TABLE NOTA_FISCAL DROP DATA_CANCELAMENTO_ONLINE;\n"
                  "DELETE FROM STATUS WHERE COD_STATUS = 9;\n"
                  "CREATE TABLE VEICULOS_TRANSPORTADORA (PLACA VARCHAR(8));\n";
    // DADOS_ADICS_COMPLEM is dropped and added again, so it returns empty, with room for 300
    // characters.
    if (antesDe("1.02.04"))
        script += "ALTER TABLE NOTA_FISCAL DROP DESC_REMETENTE, DROP REMETENTE_CPF_CNPJ, DROP DESC_DESTINATARIO, "
                  "DROP DESTINATARIO_CPF_CNPJ, DROP DESC_TRANSPORTADOR, DROP TRANSPORTADOR_CPF_CNPJ;\n"
                  "ALTER TABLE NOTA_FISCAL DROP DADOS_ADICS_COMPLEM;\n"
                  "ALTER TABLE NOTA_FISCAL ADD DADOS_ADICS_COMPLEM VARCHAR(300);\n"
                  "DELETE FROM STATUS WHERE COD_STATUS = 8;\n"
                  "DELETE FROM TIPO_EMITENTE WHERE COD_TIPO_SOLICITANTE = 5;\n";
    if (antesDe("1.02.03"))
        script += "DELETE FROM PARAMETROS WHERE CAMPO IN ('UltimoBackup', 'PrimeiroBackup');\n"
                  "DELETE FROM STATUS WHERE COD_STATUS = 7;\n";
    if (antesDe("1.02.02"))
        script += "DROP TABLE TIPO_CREDITO_PRESUMIDO;\n"
                  "ALTER TABLE NOTA_FISCAL DROP VERSAO, DROP COD_TIPO_CRED_PRESUMIDO;\n"
                  "UPDATE SEQUENCIA_NUMERICA SET VERSAO = '';\n";
    // The changes to the tables must be committed before the transaction below works with them.
    // For a version that no block applies to, the script is this line alone.
    script += "COMMIT;\n";
    vek::db::executaScript(conexao, script);

    auto t = conexao.iniciaTransacao();
    if (antesDe("1.04.01")) {
        // Every stored hash goes back to the scrambled text it was made of:
        // the built-in account's default password here; fixtures write
        // their users' scrambled values themselves.
        vek::db::Consulta q(*t, QStringLiteral("UPDATE USUARIOS SET SENHA = :S WHERE COD_USUARIO = 0"));
        q.define(QStringLiteral("S"), EmbaralhaTexto(QStringLiteral("VEKOFFLINE")));
        q.executa();
    }
    {
        // Both parameters get the same version, so neither still names the newer one.
        vek::db::Consulta q(*t, QStringLiteral("UPDATE PARAMETROS SET VALOR = :V "
                                               "WHERE CAMPO IN ('Versao', 'VersaoSistemaNoOnline')"));
        q.define(QStringLiteral("V"), versao);
        q.executa();
    }
    QList<TURXLinha> linhas;
    {
        // Read in the same transaction, after the update, so the rows already hold the old
        // version. The ORDER BY gives the checksum its rows in a fixed order.
        vek::db::Consulta q(*t, QStringLiteral("SELECT * FROM PARAMETROS ORDER BY CAMPO"));
        q.executa();
        while (q.proxima())
            linhas.append(TURXLinha::daConsulta(q));
    }
    {
        vek::db::Consulta q(*t, QStringLiteral("UPDATE PARAMETROS SET VALOR = :V WHERE CAMPO = 'URXCRC'"));
        q.define(QStringLiteral("V"), CalculaURXCRCParametros(linhas));
        q.executa();
    }
    // The password, the version and the checksum become permanent together, so the stored checksum
    // matches the stored parameters.
    t->commit();
}
