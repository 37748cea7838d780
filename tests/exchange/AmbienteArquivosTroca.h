/*
 * Prepares the database rows the exchange-file tests read and registers the module that reads
 * them. A single rich invoice starts as a plain one from the shared data helper and is then
 * overwritten table by table with UPDATE statements keyed by its SQ_NOTA_FISCAL. The bulk path
 * skips the helper and reuses prepared INSERT statements, so large batches stay cheap. The module
 * is registered globally while the environment lives, so a test opens an invoice through gera and
 * other code finds the same instance.
 */
#pragma once
// The invoice stores on a fresh database plus the exchange-file module, and
// the fixture invoices of the exchange tests: one invoice with every datum
// filled (parties with complements, two items, transport, DAE) and a bulk
// of small pending invoices written in one transaction.
#include "tests/invoices/AmbienteNotas.h"
#include "core/VEKLibDB.h"
#include "exchange/VEKdmGeraXMLNotaFiscal.h"
#include "platform/db/Consulta.h"
#include "tests/platform/xmlfile/Xmllint.h"
#include <QDir>

namespace testes {

// The base is constructed before gera, so the address of the inherited dm is good when gera
// receives it, and gera is destroyed before the base goes.
struct AmbienteArquivosTroca : AmbienteNotas {
    TdmGeraXMLNotaFiscal gera{&dm};

    // Registration stores a pointer to a member of this object. The destructor body clears it
    // before members are destroyed, so nobody can reach a dead gera through the global; two
    // environments alive at once would overwrite each other's registration.
    AmbienteArquivosTroca() { defineDmGeraXMLNotaFiscal(&gera); }
    ~AmbienteArquivosTroca() { defineDmGeraXMLNotaFiscal(nullptr); }

    void defineTransmissor(const QString &caminho)
    {
        ExisteArquivoIni(TdmPrincipal::CaminhoIni());
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX, caminho);
    }

    // An invoice with every datum the exchange file carries. Status 2
    // unless told; DAE number and ICMS amounts filled.
    QString notaCompleta(const QString &numero, int status = 2)
    {
        // The helper returns the key that the updates below filter on. The golden file is compared
        // byte for byte with what these values produce, so changing any value that reaches the
        // file means regenerating golden/nota_completa.xml.
        const QString sq = d->nota({.codEmitente = emi, .numero = numero, .status = status, .itens = 2,
                                    .emissao = QDate(2023, 9, 4)});
        // Amounts agree with each other: products 20 plus freight 30 give the total 50, since
        // freight is added to the note. The doubled space in the brand and the CR LF in the
        // complement feed the text cleaning. ASCII_CHAR is needed for the line break because an
        // SQL literal has no escape for it.
        d->executa(QStringLiteral(
                       "UPDATE NOTA_FISCAL SET HORA = '10:15', DATA_SAIDA_ENTRADA = '2023-09-05', "
                       "COD_TIPO_CRED_PRESUMIDO = 2, DESTI_IND_COOP = 'SIM', RESSARC_CRDTO_PRESUMIDO = 'NÃO', "
                       "DESC_MUNICIP_INI_TRANSP = 'VILA VELMORA', COD_MUNICIP_INI_TRANSP = 46, "
                       "VLR_BS_CALC_ICMS_ST_OPER_PREST = 0, VLR_ICMS_ST_OPER_PREST = 0, VLR_CERTIF_CREDTO_PR = 0, "
                       "VLR_CRED_PRES_PROD = 1.5, VLR_ICMS_RECOLHER = 100.25, VLR_FRETE = 30, "
                       "SOMAR_FRETE_TOTAL_NOTA = 'SIM', VLR_RESSARCIMENTO = 0, VLR_ICMS_FRTE = 50.25, "
                       "VLR_TOTAL_PROD_PREST = 20, VLR_BASE_CALC_ICMS_OPER_PREST = 20, VLR_ICMS_OPER_PREST = 3.6, "
                       "VLR_SEGURO = 0, VLR_OUTRAS_DESP_ACESSORIAIS = 0, VLR_TOTAL_IPI = 0, VLR_TOTAL_VEK = 50, "
                       "COD_ALIQ_BC_FRETE = 52, COD_ALIQ_BC_CRED_PRES_FRETE = 0, NUMERO_DAE_ICMS = '9800000000123', "
                       "TRANSP_TIPO = 'DE TERCEIROS', TRANSP_JA_CONTRATADO = 'SIM', "
                       "TRANSP_FRETE_POR_CONTA = 'DESTINATÁRIO', TRANSP_IDENTIFICACAO = '11444777000161', "
                       "TRANSP_PLACA = 'ABC1D23', TRANSP_RENAVAM = '12345678901', VOL_QUANT = 3, VOL_NUMERO = 1, "
                       "VOL_ESPECIE = 'CAIXA', VOL_PESO_BRT = 10.5, VOL_MARCA = 'MARCA  DUPLA', VOL_PESO_LIQ = 9.75, "
                       "DADOS_ADIC_GTA = 'GTA-1', DADOS_ADIC_LIC_AMBIENTAL = '', "
                       "DADOS_ADICS_COMPLEM = 'LINHA 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'LINHA 2' "
                       "WHERE SQ_NOTA_FISCAL = :SQ"),
                   {{"SQ", sq}});
        d->executa(QStringLiteral("UPDATE NF_REMETENTE SET IE = '123456789', FONE_FAX = '6533221100', "
                                  "DISTRITO = 'SEDE', COD_TIPO_COMPLEMENTO1 = '01', DESC_COMPLEMENTO1 = 'SALA 2', "
                                  "DESC_MUNICIPIO = '46 - VILA VELMORA', DESC_TIPO_IDENTIFICACAO = "
                                  "'PESSOA JURÍDICA INSCRITA EM VELMORA' WHERE SQ_NOTA_FISCAL = :SQ"),
                   {{"SQ", sq}});
        // A CPF and a null street number make the recipient differ from the sender, so the golden
        // file covers a party without a number.
        d->executa(QStringLiteral("UPDATE NF_DESTINATARIO SET CPF_CNPJ = '52998224725', NUMERO = NULL, "
                                  "DESC_TIPO_IDENTIFICACAO = 'PRODUTOR RURAL PESSOA FÍSICA' WHERE SQ_NOTA_FISCAL = :SQ"),
                   {{"SQ", sq}});
        d->executa(QStringLiteral("UPDATE NF_TRANSPORTADOR SET IE = '987654321', SIGLA_UF = 'QK' "
                                  "WHERE SQ_NOTA_FISCAL = :SQ"),
                   {{"SQ", sq}});
        // Touches item 2 alone; item 1 keeps the helper's values. The fractional quantity is
        // consistent, 2.5 x 4 = 10, and rate code 0 stands for no rate in the file.
        d->executa(QStringLiteral("UPDATE NF_ITENS_NOTA SET QUANTIDADE_ITEM = 2.5, VLR_UNIT_ITEM = 4, "
                                  "VLR_TOTAL_ITEM = 10, COD_ALIQ_ICMS_ITEM = 0 WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = 2"),
                   {{"SQ", sq}});
        return sq;
    }

    // `quantidade` pending invoices (status 2) numbered from `primeiro`,
    // each with its three copies and one item, in one transaction; and the
    // numbers' rows in status 2.
    void notasPendentes(int primeiro, int quantidade, const QString &emitente = {})
    {
        // An empty emitter falls back to the environment's default one.
        const QString e = emitente.isEmpty() ? emi : emitente;
        // The inner block destroys the queries before the commit, so none of them still refers to
        // the transaction when it ends.
        auto t = d->conexao().iniciaTransacao();
        {
            vek::db::Consulta nf(*t, QStringLiteral(
                "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_CFOP, COD_STATUS, "
                "DATA_EMISSAO, DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_TIPO_REQUERENTE, NATUREZA_OPER, TIPO_NOTA, "
                "TRANSP_TIPO, VLR_TOTAL_VEK, VERSAO) VALUES (:SQ, :NUM, '1', :EMIT, 5101, 2, '2023-09-04', "
                "'2023-09-04', 'VENDA', 'PESSOA JURÍDICA INSCRITA EM VELMORA', 'VENDA', 'SAÍDA', 'PRÓPRIO', 10, "
                "'1.04.01')"));
            vek::db::Consulta item(*t, QStringLiteral(
                "INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, ITEM_NOTA, COD_GRUPO, DESC_ITEM, "
                "COD_ORIGEM, SIGLA_UND, QUANTIDADE_ITEM, VLR_UNIT_ITEM, VLR_TOTAL_ITEM, COD_CST) VALUES (:SQ, :NUM, "
                "'1', 1, 1, 'PRODUTO', 0, 'UN', 1, 10, 10, 41)"));
            vek::db::Consulta seq(*t, QStringLiteral(
                "INSERT INTO SEQUENCIA_NUMERICA (NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, VERSAO, COD_STATUS, "
                "DATA_SOLICITACAO, DATA_ALTERACAO, SEQUENCIA_NUMERICA_GUID) VALUES (:NUM, '1', :EMIT, '1.04.01', 2, "
                "'2023-01-02', '2023-01-02', '1001')"));
            // The three copies have the same shape and differ in table and name column.
            // Identifiers cannot be bound as parameters, so they are put into the text from this
            // fixed list.
            const char *tabelas[][2] = {{"NF_REMETENTE", "DESC_REMETENTE"},
                                        {"NF_DESTINATARIO", "DESC_DESTINATARIO"},
                                        {"NF_TRANSPORTADOR", "DESC_TRANSPORTADOR"}};
            std::vector<std::unique_ptr<vek::db::Consulta>> copias;
            for (const auto &tc : tabelas)
                copias.push_back(std::make_unique<vek::db::Consulta>(
                    *t, QStringLiteral("INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, %2, CPF_CNPJ, "
                                       "COD_EMITENTE) VALUES (:SQ, :NUM, '1', 'PARTE', '11444777000161', :EMIT)")
                           .arg(QLatin1String(tc[0]), QLatin1String(tc[1]))));
            // The upper bound is exclusive: primeiro 1 and quantidade 3 write numbers 1, 2 and 3.
            // A quantity of zero writes nothing and still commits.
            for (int i = primeiro; i < primeiro + quantidade; ++i) {
                // A new key per invoice joins the invoice, its item and its three copies. The
                // sequence row has no such key and matches by number, series and emitter, so both
                // sides must get the same num and e.
                const QString sq = DadosTeste::novoGuid();
                const QString num = DadosTeste::numero9(i);
                nf.define("SQ", sq).define("NUM", num).define("EMIT", e);
                nf.executa();
                item.define("SQ", sq).define("NUM", num);
                item.executa();
                seq.define("NUM", num).define("EMIT", e);
                seq.executa();
                for (auto &c : copias) {
                    c->define("SQ", sq).define("NUM", num).define("EMIT", e);
                    c->executa();
                }
            }
        }
        t->commit();
    }

    // Bare file names in name order, so two listings can be compared directly. A missing Temp
    // folder gives an empty list, the same as an empty one.
    QStringList arquivosTemp() const
    {
        return QDir(p.pasta() + QStringLiteral("/Temp")).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace testes
