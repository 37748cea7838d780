// The shipped database: every table with its columns (name, type, size,
// nullability) as the system tables report them, the character set, the
// generators and the trigger, the indexes the number claim relies on,
// accented text in every kind of text column, and the fixed reference rows.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "platform/text/Win1252.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using namespace vek;

namespace {

// One expected table. The test for columns turns each entry into a data row, and the test for
// unlisted tables collects the names, so a new table needs a single entry in the list.
struct TabelaEsperada {
    // Upper case, as the system tables store unquoted names; the queries compare it exactly.
    const char *nome;
    const char *colunas; // "NAME TYPE[ NOT NULL]", in position order, ", " between them
};

// Types and sizes matter beyond storage: the row checksum takes VARCHAR and
// integer columns and leaves CHAR and NUMERIC out.
const TabelaEsperada kTabelas[] = {
    {"ALIQUOTA_BC",
     "SQ_ALIQUOTA_BC INTEGER NOT NULL, ESPECIE CHAR(1), DT_INICIO DATE, DT_FIM DATE, "
     "VLR_ALIQUOTA NUMERIC(15,4)"},
    {"CFOP",
     "COD_CFOP INTEGER NOT NULL, NATUREZA_OPERACAO VARCHAR(350), TP_REQUERENTE_PF INTEGER, "
     "TP_REQUERENTE_PJ_NAO_INSCRITA INTEGER, TP_REQUERENTE_PJ_INSCRITA INTEGER, "
     "TP_REQUERENTE_PR INTEGER, TP_REQUERENTE_MEI INTEGER, TP_NOTA CHAR(1), TP_CIRCULACAO INTEGER, "
     "SQ_TIPO_NAT_OPERACAO INTEGER, CONDICIONADA_RETORNO INTEGER, DT_INICIO DATE, DT_FIM DATE"},
    {"EMITENTE",
     "COD_EMITENTE VARCHAR(40) NOT NULL, COD_TIPO_EMITENTE INTEGER NOT NULL, "
     "DESC_EMITENTE VARCHAR(160) NOT NULL, CPF_CNPJ VARCHAR(14) NOT NULL, INSC_ESTADUAL VARCHAR(13), "
     "INSC_ESTADUAL_MATRIZ VARCHAR(13), EMAIL VARCHAR(100), COD_UNID_ADM VARCHAR(20), "
     "DESC_UNID_ADM VARCHAR(100), SIGLA_UNID_ADM VARCHAR(20), MUNICIPIO_UNID_ADM VARCHAR(100), "
     "ATUALIZADO_ONLINE INTEGER, DESC_RESPONSAVEL VARCHAR(150) NOT NULL, "
     "CPF_RESPONSAVEL VARCHAR(11) NOT NULL, URXCRC VARCHAR(255)"},
    {"GRUPOS_PRODUTOS",
     "COD_GRUPO INTEGER NOT NULL, DESC_GRUPO VARCHAR(70), DT_INICIO DATE, DT_FIM DATE, "
     "EXIGE_GTA SMALLINT, EXIGE_LICENCA_AMBIENTAL SMALLINT, VEDADA_IMPRESSAO INTEGER, "
     "FL_VALIDAR_LICENCA_AMB INTEGER, FL_ATIVO_IMOBILIZADO VARCHAR(1), ID_CAPITULO_NCM INTEGER"},
    {"LOGRADOURO",
     "COD_USUARIO VARCHAR(40) NOT NULL, COD_EMITENTE VARCHAR(40) NOT NULL, "
     "COD_TIPO_LOGRADOURO INTEGER NOT NULL, DESC_LOGRADOURO VARCHAR(113) NOT NULL, NUMERO INTEGER, "
     "DESC_BAIRRO VARCHAR(72) NOT NULL, COD_MUNICIPIO INTEGER NOT NULL, COD_UF INTEGER NOT NULL, "
     "COD_PAIS INTEGER NOT NULL, DISTRITO VARCHAR(72), CEP VARCHAR(8) NOT NULL, "
     "COD_TIPO_COMPLEMENTO1 VARCHAR(2), DESC_COMPLEMENTO1 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO2 VARCHAR(2), DESC_COMPLEMENTO2 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO3 VARCHAR(2), DESC_COMPLEMENTO3 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO4 VARCHAR(2), DESC_COMPLEMENTO4 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO5 VARCHAR(2), DESC_COMPLEMENTO5 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO6 VARCHAR(2), DESC_COMPLEMENTO6 VARCHAR(200), TELEFONE_FAX VARCHAR(20)"},
    {"MUNICIPIO",
     "COD_MUNICIPIO INTEGER NOT NULL, DESC_MUNICIPIO VARCHAR(50), COD_UF INTEGER, "
     "FL_ATIVO INTEGER NOT NULL"},
    {"NF_DESTINATARIO",
     "SQ_NOTA_FISCAL VARCHAR(40) NOT NULL, NUMERO_NOTA VARCHAR(30), SERIE_NOTA VARCHAR(20), "
     "DESC_DESTINATARIO VARCHAR(250), CPF_CNPJ VARCHAR(20), IE VARCHAR(20), "
     "TIPO_LOGRADOURO VARCHAR(150), LOGRADOURO VARCHAR(150), NUMERO INTEGER, "
     "COD_TIPO_COMPLEMENTO1 VARCHAR(2), DESC_COMPLEMENTO1 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO2 VARCHAR(2), DESC_COMPLEMENTO2 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO3 VARCHAR(2), DESC_COMPLEMENTO3 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO4 VARCHAR(2), DESC_COMPLEMENTO4 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO5 VARCHAR(2), DESC_COMPLEMENTO5 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO6 VARCHAR(2), DESC_COMPLEMENTO6 VARCHAR(200), BAIRRO VARCHAR(150), "
     "DISTRITO VARCHAR(150), CEP VARCHAR(10), COD_MUNICIPIO INTEGER, DESC_MUNICIPIO VARCHAR(150), "
     "SIGLA_UF VARCHAR(2), DESC_PAIS VARCHAR(150), FONE_FAX VARCHAR(20), "
     "COD_EMITENTE VARCHAR(50) NOT NULL, COD_REMET_DEST_TRANSP VARCHAR(40), "
     "DESC_TIPO_IDENTIFICACAO VARCHAR(100)"},
    {"NF_ITENS_NOTA",
     "SQ_NOTA_FISCAL VARCHAR(40) NOT NULL, NUMERO_NOTA VARCHAR(11), SERIE_NOTA VARCHAR(20), "
     "ITEM_NOTA INTEGER, COD_GRUPO INTEGER NOT NULL, DESC_ITEM VARCHAR(80) NOT NULL, "
     "COD_ORIGEM INTEGER NOT NULL, SIGLA_UND VARCHAR(20), QUANTIDADE_ITEM NUMERIC(18,4), "
     "VLR_UNIT_ITEM NUMERIC(18,4), VLR_TOTAL_ITEM NUMERIC(18,4), COD_CST INTEGER, "
     "COD_ALIQ_ICMS_ITEM INTEGER, COD_BS_CALC_REDUZ_ITEM INTEGER, COD_CRED_PRESUMIDO_ITEM INTEGER, "
     "VLR_ALIQ_ICMS_ITEM NUMERIC(18,4), VLR_BS_CALC_REDUZ_ITEM NUMERIC(18,4), "
     "VLR_CRED_PRESUMIDO_ITEM NUMERIC(18,4), VLR_FRETE_ITEM NUMERIC(18,4), URXCRC VARCHAR(255)"},
    {"NF_REMETENTE",
     "SQ_NOTA_FISCAL VARCHAR(40) NOT NULL, NUMERO_NOTA VARCHAR(30), SERIE_NOTA VARCHAR(20), "
     "DESC_REMETENTE VARCHAR(250), CPF_CNPJ VARCHAR(20), IE VARCHAR(20), "
     "TIPO_LOGRADOURO VARCHAR(150), LOGRADOURO VARCHAR(150), NUMERO INTEGER, "
     "COD_TIPO_COMPLEMENTO1 VARCHAR(2), DESC_COMPLEMENTO1 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO2 VARCHAR(2), DESC_COMPLEMENTO2 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO3 VARCHAR(2), DESC_COMPLEMENTO3 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO4 VARCHAR(2), DESC_COMPLEMENTO4 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO5 VARCHAR(2), DESC_COMPLEMENTO5 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO6 VARCHAR(2), DESC_COMPLEMENTO6 VARCHAR(200), BAIRRO VARCHAR(150), "
     "DISTRITO VARCHAR(150), CEP VARCHAR(10), COD_MUNICIPIO INTEGER, DESC_MUNICIPIO VARCHAR(150), "
     "SIGLA_UF VARCHAR(2), DESC_PAIS VARCHAR(150), FONE_FAX VARCHAR(20), "
     "COD_EMITENTE VARCHAR(50) NOT NULL, COD_REMET_DEST_TRANSP VARCHAR(40), "
     "DESC_TIPO_IDENTIFICACAO VARCHAR(100)"},
    {"NF_TRANSPORTADOR",
     "SQ_NOTA_FISCAL VARCHAR(40) NOT NULL, NUMERO_NOTA VARCHAR(30), SERIE_NOTA VARCHAR(20), "
     "DESC_TRANSPORTADOR VARCHAR(250), CPF_CNPJ VARCHAR(20), IE VARCHAR(20), "
     "TIPO_LOGRADOURO VARCHAR(150), LOGRADOURO VARCHAR(150), NUMERO INTEGER, "
     "COD_TIPO_COMPLEMENTO1 VARCHAR(2), DESC_COMPLEMENTO1 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO2 VARCHAR(2), DESC_COMPLEMENTO2 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO3 VARCHAR(2), DESC_COMPLEMENTO3 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO4 VARCHAR(2), DESC_COMPLEMENTO4 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO5 VARCHAR(2), DESC_COMPLEMENTO5 VARCHAR(200), "
     "COD_TIPO_COMPLEMENTO6 VARCHAR(2), DESC_COMPLEMENTO6 VARCHAR(200), BAIRRO VARCHAR(150), "
     "DISTRITO VARCHAR(150), CEP VARCHAR(10), COD_MUNICIPIO INTEGER, DESC_MUNICIPIO VARCHAR(150), "
     "SIGLA_UF VARCHAR(2), DESC_PAIS VARCHAR(150), FONE_FAX VARCHAR(20), PLACA_VEICULO VARCHAR(10), "
     "RENAVAN_VEICULO VARCHAR(11), COD_EMITENTE VARCHAR(50) NOT NULL, "
     "COD_REMET_DEST_TRANSP VARCHAR(40), DESC_TIPO_IDENTIFICACAO VARCHAR(100)"},
    {"NOTA_FISCAL",
     "SQ_NOTA_FISCAL VARCHAR(40) NOT NULL, NUMERO_NOTA VARCHAR(11), SERIE_NOTA VARCHAR(20), "
     "COD_EMITENTE VARCHAR(40), COD_CFOP INTEGER, COD_MUNICIP_INI_TRANSP INTEGER, COD_STATUS INTEGER, "
     "DADOS_ADIC_GTA VARCHAR(20), DADOS_ADIC_LIC_AMBIENTAL VARCHAR(20), "
     "DADOS_ADICS_COMPLEM VARCHAR(800), DATA_EMISSAO DATE, DATA_SAIDA_ENTRADA DATE, "
     "DESC_CFOP VARCHAR(350), DESC_MUNICIP_INI_TRANSP VARCHAR(150), DESC_TIPO_CIRC VARCHAR(150), "
     "DESC_TIPO_REQUERENTE VARCHAR(150), DESTI_IND_COOP VARCHAR(5), EMIT_COD_MUNICIP INTEGER, "
     "EMIT_COD_UNID_ADM VARCHAR(20), EMIT_DESC_MUNICIP VARCHAR(150), EMIT_DESCRICAO_SRF VARCHAR(150), "
     "EMIT_ENTID_AUTORIZ_EMISSAO VARCHAR(150), HORA VARCHAR(150), INSC_EST_SUBST_TRIBUT VARCHAR(150), "
     "NATUREZA_OPER VARCHAR(150), RESSARC_CRDTO_PRESUMIDO VARCHAR(5), "
     "SOMAR_FRETE_TOTAL_NOTA VARCHAR(5), TIPO_NOTA VARCHAR(150), TRANSP_FRETE_POR_CONTA VARCHAR(150), "
     "TRANSP_JA_CONTRATADO VARCHAR(5), TRANSP_PLACA VARCHAR(10), TRANSP_RENAVAM VARCHAR(11), "
     "TRANSP_TIPO VARCHAR(150), TRANSP_IDENTIFICACAO VARCHAR(20), VLR_ALIQ_FRETE NUMERIC(18,4), "
     "VLR_BASE_CALC_ICMS_OPER_PREST NUMERIC(18,4), VLR_BS_CALC_ICMS_ST_OPER_PREST NUMERIC(18,4), "
     "VLR_CERTIF_CREDTO_PR NUMERIC(18,4), VLR_CREDTO_PRES NUMERIC(18,4), VLR_FRETE NUMERIC(18,4), "
     "VLR_ICMS_FRTE NUMERIC(18,4), VLR_ICMS_OPER_PREST NUMERIC(18,4), "
     "VLR_ICMS_RECOLHER NUMERIC(18,4), VLR_ICMS_ST_OPER_PREST NUMERIC(18,4), "
     "VLR_OUTRAS_DESP_ACESSORIAIS NUMERIC(18,4), VLR_SEGURO NUMERIC(18,4), "
     "VLR_TOTAL_IPI NUMERIC(18,4), VLR_TOTAL_VEK NUMERIC(18,4), VLR_TOTAL_PROD_PREST NUMERIC(18,4), "
     "VLR_CRED_PRES_PROD NUMERIC(18,4), VLR_RESSARCIMENTO NUMERIC(18,4), VOL_ESPECIE VARCHAR(150), "
     "VOL_MARCA VARCHAR(150), VOL_NUMERO NUMERIC(18,4), VOL_QUANT NUMERIC(18,4), "
     "VOL_PESO_BRT NUMERIC(18,4), VOL_PESO_LIQ NUMERIC(18,4), NUMERO_IMPRESSAO INTEGER, "
     "COD_ALIQ_BC_FRETE INTEGER, COD_ALIQ_BC_CRED_PRES_FRETE INTEGER, "
     "COD_TIPO_CRED_PRESUMIDO INTEGER, NUMERO_DAE_ICMS VARCHAR(13), "
     "PROTOCOLO_ENVIO_CORVIX VARCHAR(13), DATA_HORA_PROTOCOLO TIMESTAMP, "
     "DATA_CANCELAMENTO_ONLINE DATE, VERSAO VARCHAR(20), DESC_REMETENTE VARCHAR(250), "
     "REMETENTE_CPF_CNPJ VARCHAR(20), DESC_DESTINATARIO VARCHAR(250), "
     "DESTINATARIO_CPF_CNPJ VARCHAR(20), DESC_TRANSPORTADOR VARCHAR(250), "
     "TRANSPORTADOR_CPF_CNPJ VARCHAR(20), URXCRC VARCHAR(255)"},
    {"ORIGEM_PRODUTO_SERVICO",
     "COD_ORIGEM INTEGER NOT NULL, DESC_ORIGEM VARCHAR(50)"},
    {"PAIS",
     "COD_PAIS INTEGER NOT NULL, DESC_PAIS VARCHAR(50), SIGLA_01 CHAR(2), SIGLA_02 CHAR(3)"},
    {"PARAMETROS",
     "CAMPO VARCHAR(30) NOT NULL, VALOR VARCHAR(4000)"},
    {"PERFIL",
     "COD_PERFIL INTEGER NOT NULL, DESC_PERFIL VARCHAR(20), PRIVILEGIADO CHAR(1)"},
    {"PRODUTOS",
     "COD_GRUPO INTEGER NOT NULL, COD_PRODUTO INTEGER NOT NULL, DESC_PRODUTO VARCHAR(80) NOT NULL, "
     "DESC_GRUPO VARCHAR(80)"},
    {"REMET_DESTIN_TRANSP",
     "COD_EMITENTE VARCHAR(40) NOT NULL, COD_REMET_DEST_TRANSP VARCHAR(40) NOT NULL, "
     "COD_TIPO_CADASTRADO INTEGER NOT NULL, DESC_TIPO_IDENTIFICACAO VARCHAR(100) NOT NULL, "
     "CPF_CNPJ VARCHAR(14) NOT NULL, INSC_ESTADUAL VARCHAR(13), "
     "DESC_REMET_DESTIN_TRANSP VARCHAR(250) NOT NULL, DESC_CONTATO VARCHAR(120), EMAIL VARCHAR(100), "
     "TELEFONE_FAX VARCHAR(13)"},
    {"SEQUENCIA_NUMERICA",
     "NUMERO_NOTA VARCHAR(20) NOT NULL, SERIE_NOTA VARCHAR(20) NOT NULL, "
     "COD_EMITENTE VARCHAR(40) NOT NULL, VERSAO VARCHAR(20) NOT NULL, COD_STATUS INTEGER NOT NULL, "
     "DATA_SOLICITACAO DATE NOT NULL, DATA_ALTERACAO DATE NOT NULL, "
     "SEQUENCIA_NUMERICA_GUID VARCHAR(40) NOT NULL, URXCRC VARCHAR(255)"},
    {"SITUACAO_TRIBUTARIA",
     "SQ_SITUACAO_TRIBUTARIA INTEGER NOT NULL, CST INTEGER, DESCRICAO VARCHAR(120), DT_INICIO DATE, "
     "DT_FIM DATE"},
    {"STATUS",
     "COD_STATUS INTEGER NOT NULL, DESC_STATUS VARCHAR(150)"},
    {"TBWEB_SERVICE",
     "ID_WEB_SERVICE INTEGER NOT NULL, DS_WEB_SERVICE VARCHAR(200) NOT NULL, "
     "DS_URL_WEB_SERVICE VARCHAR(100) NOT NULL, DS_HTTP_HTTPS VARCHAR(10) NOT NULL"},
    {"TB_CONFIG_ATUAL_ONLINE",
     "COD_APLICATIVO INTEGER NOT NULL, VERSAO_APLICATIVO VARCHAR(10) NOT NULL"},
    {"TB_MENSAGENS_ONLINE",
     "ID_MENSAGENS_ONLINE INTEGER NOT NULL, COD_MENSAGEM INTEGER NOT NULL, "
     "DS_TITULO VARCHAR(120) NOT NULL, DS_MENSAGEM VARCHAR(1000) NOT NULL, "
     "DT_MENSAGEM TIMESTAMP NOT NULL, DT_INCLUSAO_NA_BASE TIMESTAMP NOT NULL"},
    {"TB_SEMBRIO",
     "ID_SEMBRIO INTEGER NOT NULL, CD_CAMPO_APLICATIVO INTEGER NOT NULL, "
     "DS_TITULO_AJUDA VARCHAR(1000) NOT NULL, DS_CONTEUDO_AJUDA VARCHAR(1000) NOT NULL, "
     "DT_ALTERACAO TIMESTAMP NOT NULL"},
    {"TIPO_CADASTRADO",
     "COD_TIPO_CADASTRADO INTEGER NOT NULL, DESC_TIPO_CADASTRADO VARCHAR(50)"},
    {"TIPO_CIRCULACAO",
     "COD_TIPO_CIRCULACAO INTEGER NOT NULL, DESC_TIPO_CIRCULACAO VARCHAR(100)"},
    {"TIPO_COMPLEMENTO",
     "COD_TIPO_COMPLEMENTO VARCHAR(2) NOT NULL, DESC_TIPO_COMPLEMENTO VARCHAR(60)"},
    {"TIPO_CREDITO_PRESUMIDO",
     "COD_TIPO_CRED_PRESUMIDO INTEGER NOT NULL, DESC_TIPO_CRED_PRESUMIDO VARCHAR(150) NOT NULL"},
    {"TIPO_EMITENTE",
     "COD_TIPO_SOLICITANTE INTEGER NOT NULL, DESC_TIPO_SOLICITANTE VARCHAR(100)"},
    {"TIPO_LOGRADOURO",
     "COD_TIPO_LOGRADOURO INTEGER NOT NULL, DESC_TIPO_LOGRADOURO VARCHAR(100)"},
    {"TIPO_NATUREZA_OPERACAO",
     "SQ_TIPO_NAT_OPERACAO INTEGER NOT NULL, DESCRICAO VARCHAR(80), DT_INICIO DATE, DT_FIM DATE"},
    {"TIPO_NOTA_FISCAL",
     "COD_TIPO_NOTA_FISCAL SMALLINT NOT NULL, DESC_TIPO_NOTA_FISCAL VARCHAR(50)"},
    {"TENTATIVAS_SENHA", "LOGIN VARCHAR(60) NOT NULL, QTDE INTEGER NOT NULL, DATA_HORA TIMESTAMP"},
    {"TIPO_REQUERENTE",
     "COD_TIPO_REQUERENTE SMALLINT NOT NULL, DESC_TIPO_REQUERENTE VARCHAR(50) NOT NULL"},
    {"UF",
     "COD_UF INTEGER NOT NULL, DESC_UF VARCHAR(50), COD_PAIS INTEGER, SIGLA_UF CHAR(2)"},
    {"UNIDADE_MEDIDA",
     "COD_UND_MEDIDA INTEGER NOT NULL, DESC_UND_MEDIDA VARCHAR(50), "
     "SIGLA_UND_MEDIDA VARCHAR(3) NOT NULL"},
    {"USUARIOS",
     "COD_USUARIO INTEGER NOT NULL, DESC_USUARIO VARCHAR(150) NOT NULL, CPF VARCHAR(11) NOT NULL, "
     "EMAIL VARCHAR(60), LOGIN VARCHAR(60) NOT NULL, SENHA VARCHAR(200) NOT NULL, "
     "COD_PERFIL INTEGER NOT NULL, CP01 INTEGER NOT NULL, CP02 INTEGER NOT NULL, "
     "CR01 VARCHAR(200) NOT NULL, CR02 VARCHAR(200) NOT NULL, URXCRC VARCHAR(255)"},
};

// The columns of one table in the form above.
const char *const kSqlColunas = R"(
SELECT TRIM(TRIM(RF.RDB$FIELD_NAME) || ' ' ||
  CASE F.RDB$FIELD_TYPE
    WHEN 7 THEN IIF(F.RDB$FIELD_SUB_TYPE > 0,
                    'NUMERIC(' || F.RDB$FIELD_PRECISION || ',' || (-F.RDB$FIELD_SCALE) || ')', 'SMALLINT')
    WHEN 8 THEN IIF(F.RDB$FIELD_SUB_TYPE > 0,
                    'NUMERIC(' || F.RDB$FIELD_PRECISION || ',' || (-F.RDB$FIELD_SCALE) || ')', 'INTEGER')
    WHEN 16 THEN IIF(F.RDB$FIELD_SUB_TYPE > 0,
                     'NUMERIC(' || F.RDB$FIELD_PRECISION || ',' || (-F.RDB$FIELD_SCALE) || ')', 'BIGINT')
    WHEN 14 THEN 'CHAR(' || F.RDB$CHARACTER_LENGTH || ')'
    WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ')'
    WHEN 12 THEN 'DATE'
    WHEN 13 THEN 'TIME'
    WHEN 35 THEN 'TIMESTAMP'
    ELSE 'TIPO ' || F.RDB$FIELD_TYPE
  END || IIF(COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1, ' NOT NULL', ''))
FROM RDB$RELATION_FIELDS RF
JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
WHERE RF.RDB$RELATION_NAME = :TABELA
ORDER BY RF.RDB$FIELD_POSITION)";

// Printable WIN1252 characters beyond ASCII.
QString amostraAcentuada()
{
    // The text must begin with "AÇÃO", because one row of textoAcentuado_data finds its record by
    // that start. Narrow columns get only the beginning of the sample, and wide ones get it
    // repeated, so the order of the characters decides which of them a short column sees.
    return QStringLiteral("AÇÃO É ÓTIMA: àáâãäåçèéêëìíîïñòóôõöùúûüÿ ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ "
                          "ªº°¹²³½¼¾ §¶©®™ €‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜š›œžŸ ¡¢£¤¥¦¨«¬¯±´µ·¸»¿×÷ßðþÐÞ");
}

} // namespace

// All tests share one database, built once, and run in the order they are declared. A test that
// inserts rows therefore deletes them again, since later ones compare whole tables, and a
// generator value taken by one test is gone for those after it.
class TestSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramaTeste> m_programa;
    // Built on top of the program object, so it must go first. Being declared second, it is also
    // destroyed first if the cleanup never runs.
    std::unique_ptr<DadosTeste> m_dados;

    // Usable only between initTestCase and cleanupTestCase; outside them the pointer is null.
    DadosTeste &d() { return *m_dados; }

private slots:
    // Runs once before the first test. The engine is prepared before the program object is made,
    // and the data object needs that program object to exist.
    void initTestCase()
    {
        preparaMotorTestes();
        m_programa = std::make_unique<ProgramaTeste>();
        m_dados = std::make_unique<DadosTeste>(*m_programa);
    }
    void cleanupTestCase()
    {
        // The reverse of the order of creation: the data object was given a reference to the
        // program object, which must still be alive when it goes.
        m_dados.reset();
        m_programa.reset();
    }

    // One data row for each table, named after it, so a failure says at once which table differs.
    void colunas_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("colunas");
        // The names and column lists are plain ASCII, so Latin-1 reads them unchanged.
        for (const TabelaEsperada &t : kTabelas)
            QTest::newRow(t.nome) << QString::fromLatin1(t.nome) << QString::fromLatin1(t.colunas);
    }
    // Rebuilds each column's description from the system tables and compares it with the expected
    // text, position by position. A change of order therefore fails as surely as a change of type.
    void colunas()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, colunas);
        // One text for each column, in position order. The system tables store scales as negative
        // numbers, so a scale of -4 with precision 15 comes out as NUMERIC(15,4). A type that the
        // query does not know appears as "TIPO" and its number, and so fails with a readable
        // message.
        const QStringList reais = d().coluna(QString::fromLatin1(kSqlColunas), {{"TABELA", tabela}});
        // The separator is a comma and a space. The comma in NUMERIC(15,4) has no space after it
        // and stays inside its column, so the list above must be written exactly that way.
        const QStringList esperadas = colunas.split(QStringLiteral(", "));
        // Runs to the longer of the two lists, and value() gives an empty string past the end.
        // With five columns expected and six found, the sixth is compared with "" and the failure
        // shows its name. A table that does not exist fails at its first column.
        for (int i = 0; i < qMax(reais.size(), esperadas.size()); ++i)
            QCOMPARE(reais.value(i), esperadas.value(i));
    }

    // A table that is not in the list above fails here.
    void nenhumaOutraTabela()
    {
        // Compares the complete set of names, so a table that has disappeared fails here as well
        // as one that was added.
        QStringList esperadas;
        for (const TabelaEsperada &t : kTabelas)
            esperadas << QString::fromLatin1(t.nome);
        // Both lists are sorted here, by the same rule. The list above is not strictly
        // alphabetical (TENTATIVAS_SENHA comes after TIPO_NOTA_FISCAL), and the database might
        // order the names differently.
        esperadas.sort();
        // RDB$RELATIONS holds views along with tables, so an unlisted view fails too. A null
        // system flag counts as a user's own relation.
        QStringList reais = d().coluna(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        reais.sort();
        QCOMPARE(reais, esperadas);
    }

    // WIN1252 everywhere: the database's default, and no text column in
    // another set (ASCII would refuse accented texts).
    void conjuntoDeCaracteres()
    {
        // The system tables pad their names with blanks, hence the TRIM here and in the other
        // queries.
        QCOMPARE(d().valor("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").texto(),
                 QStringLiteral("WIN1252"));
        // Field types 14 and 37 are CHAR and VARCHAR. The system's own tables are left out, since
        // the engine chooses their character sets. Each result is "TABLE.COLUMN", so a failure
        // names the columns at fault.
        const QStringList outros = d().coluna(QStringLiteral(
            "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) "
            "FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_TYPE IN (14, 37) "
            "AND C.RDB$CHARACTER_SET_NAME <> 'WIN1252'"));
        QCOMPARE(outros, QStringList());
    }

    // Checks which generators exist and where two of them start. TB_SEMBRIO_GEN is not advanced
    // here: the trigger test that follows expects its first value to be 1.
    void geradores()
    {
        // The expected list stands in parentheses of its own because the macro would otherwise
        // take the commas between its braces for argument separators.
        QCOMPARE(d().coluna("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"),
                 (QStringList{"GEN_PRODUTO", "GEN_USUARIO", "TB_SEMBRIO_GEN"}));
        // Fresh generators: the first code handed out is 1.
        auto t = d().conexao().iniciaTransacao();
        // Asking for the value also uses it up. From here on both generators stand at 1 in the
        // shared database, so no later test can expect a first value from them.
        QCOMPARE(d().conexao().proximoValor("GEN_PRODUTO", *t), 1);
        QCOMPARE(d().conexao().proximoValor("GEN_USUARIO", *t), 1);
        t->rollback(); // generators do not roll back; nothing else was done
    }

    // Help texts get their key from the trigger; news get their arrival time.
    void gatilhoEPadroes()
    {
        // No key is given, so the trigger has to supply one from its generator; the column does
        // not accept null.
        d().executa("INSERT INTO TB_SEMBRIO (CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, "
                    "DT_ALTERACAO) VALUES (10, 'Título', 'Conteúdo', CURRENT_TIMESTAMP)");
        // A key that is given must be kept: 500 stays 500 and the generator does not move.
        d().executa("INSERT INTO TB_SEMBRIO (ID_SEMBRIO, CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, "
                    "DS_CONTEUDO_AJUDA, DT_ALTERACAO) VALUES (500, 11, 'T', 'C', CURRENT_TIMESTAMP)");
        // This shows that the explicit key used nothing up: the next generated key is 2. A trigger
        // that always drew a value would give 3 here, and one that took the highest key plus one
        // would give 501.
        d().executa("INSERT INTO TB_SEMBRIO (CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, "
                    "DT_ALTERACAO) VALUES (12, 'T', 'C', CURRENT_TIMESTAMP)");
        // Ordered by field code, which is the order of insertion, so each pair shows the key that
        // its insert received.
        QCOMPARE(d().coluna("SELECT CD_CAMPO_APLICATIVO || '=' || ID_SEMBRIO FROM TB_SEMBRIO "
                            "ORDER BY CD_CAMPO_APLICATIVO"),
                 (QStringList{"10=1", "11=500", "12=2"}));
        // Only the rows go; the generator stays at 2.
        d().executa("DELETE FROM TB_SEMBRIO");

        // The arrival time is missing from the column list although the column is NOT NULL, so the
        // insert itself fails if the database does not fill it in.
        d().executa("INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                    "DS_MENSAGEM, DT_MENSAGEM) VALUES (7, 7, 'T', 'M', CURRENT_TIMESTAMP)");
        QVERIFY(!d().valor("SELECT DT_INCLUSAO_NA_BASE FROM TB_MENSAGENS_ONLINE").ehNulo());
        // Leaves the table empty again for the accented-text test, which adds a news row of its
        // own.
        d().executa("DELETE FROM TB_MENSAGENS_ONLINE");
    }

    // Some index of the table starts with these columns.
    void indices_data()
    {
        // The columns are written in index order, with commas and no spaces, because they are
        // compared as text with lists built in that form. An index may have further columns after
        // the ones named here.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("colunas");
        // the claim: an emitter's free numbers in number order, and the
        // numbers its invoices already carry
        QTest::newRow("numeros livres") << "SEQUENCIA_NUMERICA" << "COD_EMITENTE,COD_STATUS,NUMERO_NOTA";
        // The order matters: with the emitter first, one emitter's numbers lie together in the
        // index. An index on the number alone would not satisfy this row.
        QTest::newRow("numeros da nota") << "NOTA_FISCAL" << "COD_EMITENTE,NUMERO_NOTA";
        // look-ups by number alone, by key and by batch
        QTest::newRow("numero") << "SEQUENCIA_NUMERICA" << "NUMERO_NOTA";
        // Finds all the numbers that share one GUID without reading the whole table.
        QTest::newRow("lote") << "SEQUENCIA_NUMERICA" << "SEQUENCIA_NUMERICA_GUID";
        // Number first, then series. The row above this pair for the claim starts with the
        // emitter, so this one needs a different index.
        QTest::newRow("numero da nota") << "NOTA_FISCAL" << "NUMERO_NOTA,SERIE_NOTA";
        // Items are looked up both by the invoice's key and, in the next row, by number and
        // series, which takes two separate indexes.
        QTest::newRow("itens por chave") << "NF_ITENS_NOTA" << "SQ_NOTA_FISCAL";
        QTest::newRow("itens por numero") << "NF_ITENS_NOTA" << "NUMERO_NOTA,SERIE_NOTA";
        QTest::newRow("remetente") << "NF_REMETENTE" << "SQ_NOTA_FISCAL";
        QTest::newRow("destinatario") << "NF_DESTINATARIO" << "SQ_NOTA_FISCAL";
        QTest::newRow("transportador") << "NF_TRANSPORTADOR" << "SQ_NOTA_FISCAL";
        // Only the leading column is required; an index that goes on to the emitter after
        // COD_USUARIO would pass too.
        QTest::newRow("endereco") << "LOGRADOURO" << "COD_USUARIO";
        // the invoice list's search: names by their upper-case start,
        // CPF/CNPJ by their digits
        QTest::newRow("busca por remetente") << "NOTA_FISCAL" << "UPPER(DESC_REMETENTE)";
        // Written as the test normalises an index expression: upper case, no spaces and no outer
        // parentheses. An ordinary index on the bare column would not match, and the engine could
        // not use it for a condition on UPPER(...).
        QTest::newRow("busca por destinatario") << "NOTA_FISCAL" << "UPPER(DESC_DESTINATARIO)";
        QTest::newRow("busca por natureza") << "NOTA_FISCAL" << "UPPER(NATUREZA_OPER)";
        QTest::newRow("busca por tipo") << "NOTA_FISCAL" << "UPPER(TIPO_NOTA)";
        // A plain column, not an expression, so this is looked for among the indexes that have
        // segments.
        QTest::newRow("busca por CPF/CNPJ do remetente") << "NOTA_FISCAL" << "REMETENTE_CPF_CNPJ";
        QTest::newRow("busca por CPF/CNPJ do destinatario") << "NOTA_FISCAL" << "DESTINATARIO_CPF_CNPJ";
    }
    // Gathers the table's indexes in one list, those on columns and those on expressions, each as
    // a comma-separated text, and then looks for one that begins with the wanted columns.
    void indices()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, colunas);
        // One row for each index segment, as "INDEX COLUMN". The sort by index and then by
        // position is what makes the columns join up in their true order below.
        const QStringList segmentos = d().coluna(
            "SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "WHERE I.RDB$RELATION_NAME = :TABELA ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION",
            {{"TABELA", tabela}});
        QMap<QString, QString> porIndice; // index -> "A,B,C"
        for (const QString &s : segmentos) {
            const QString nome = s.section(QLatin1Char(' '), 0, 0);
            // The first segment of an index creates an empty entry; the following ones extend it
            // through this reference.
            QString &lista = porIndice[nome];
            // A comma goes before every column but the first, so three segments become
            // "COD_EMITENTE,COD_STATUS,NUMERO_NOTA".
            lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + s.section(QLatin1Char(' '), 1);
        }
        QStringList indices = porIndice.values();
        // An index on an expression has no segments: its text, bare.
        for (QString e : d().coluna("SELECT RDB$EXPRESSION_SOURCE FROM RDB$INDICES WHERE RDB$RELATION_NAME = :TABELA "
                                    "AND RDB$EXPRESSION_SOURCE IS NOT NULL",
                                    {{"TABELA", tabela}})) {
            // The engine keeps the expression as it was typed, so spaces and line breaks are
            // removed before comparing.
            e.remove(QRegularExpression(QStringLiteral("\\s")));
            // Peels the outer parentheses one pair at a time: "((UPPER(TIPO_NOTA)))" ends as
            // "UPPER(TIPO_NOTA)", which no longer starts with a parenthesis and stops the loop.
            while (e.startsWith(u'(') && e.endsWith(u')'))
                e = e.mid(1, e.size() - 2);
            // The source text keeps the case it was written in, while the expected columns are in
            // capitals.
            indices << e.toUpper();
        }
        bool achou = false;
        // The comma added to both sides makes the match end at a whole column. "NUMERO_NOTA,"
        // begins "NUMERO_NOTA,SERIE_NOTA,", but "COD_USUARIO," does not begin "COD_USUARIO_X,".
        for (const QString &i : indices)
            achou = achou || (i + ',').startsWith(colunas + ',');
        // On failure the message lists every index found on the table, which tells a missing index
        // from one whose columns are in another order.
        QVERIFY2(achou, qPrintable(indices.join(QStringLiteral(" | "))));
    }

    // Accented text in each kind of text column, at the column's full width:
    // stored one byte a character, read back unchanged.
    void textoAcentuado_data()
    {
        // Each row names the column to measure and read back, an insert that takes the text as a
        // parameter, and the condition that finds the row again, both for reading and for deleting
        // it.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("insercao"); // :T is the text
        QTest::addColumn<QString>("chave");    // WHERE of the row
        // The widest column of the set, 4000 characters, which takes the sample many times over.
        QTest::newRow("varchar longo") << "PARAMETROS" << "VALOR"
                                       << "INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES ('TESTE', :T)"
                                       << "CAMPO = 'TESTE'";
        // Here the text is the key itself, so the row can only be found by how the sample begins.
        // The accented literal in the condition also has to reach the engine in the right
        // character set.
        QTest::newRow("chave de texto") << "PARAMETROS" << "CAMPO"
                                        << "INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:T, '')"
                                        << "CAMPO STARTING WITH 'AÇÃO'";
        // A CHAR(3) column receives "AÇÃ". Since the text fills the column, no padding blanks come
        // back to upset the comparison.
        QTest::newRow("char") << "PAIS" << "SIGLA_02"
                              << "INSERT INTO PAIS (COD_PAIS, SIGLA_02) VALUES (999, :T)" << "COD_PAIS = 999";
        // The width of 1 cuts the sample to its first letter.
        QTest::newRow("char(1)") << "PERFIL" << "PRIVILEGIADO"
                                 << "INSERT INTO PERFIL (COD_PERFIL, PRIVILEGIADO) VALUES (99, :T)"
                                 << "COD_PERFIL = 99";
        // This insert has no column list and relies on the table having exactly these two columns
        // in this order.
        QTest::newRow("dominio") << "TIPO_CREDITO_PRESUMIDO" << "DESC_TIPO_CRED_PRESUMIDO"
                                 << "INSERT INTO TIPO_CREDITO_PRESUMIDO VALUES (99, :T)"
                                 << "COD_TIPO_CRED_PRESUMIDO = 99";
        // The text goes into the title and the content, both 1000 wide, although only the content
        // is measured. The key is given, so the trigger keeps it and the generator is left alone.
        QTest::newRow("ajuda") << "TB_SEMBRIO" << "DS_CONTEUDO_AJUDA"
                               << "INSERT INTO TB_SEMBRIO (ID_SEMBRIO, CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, "
                                  "DS_CONTEUDO_AJUDA, DT_ALTERACAO) VALUES (99, 1, :T, :T, CURRENT_TIMESTAMP)"
                               << "ID_SEMBRIO = 99";
        // The title is the column measured because it is the narrower one: 120 characters fit
        // there and in the message of 1000. Measuring the message would overflow the title.
        QTest::newRow("noticia") << "TB_MENSAGENS_ONLINE" << "DS_TITULO"
                                 << "INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, "
                                    "DS_TITULO, DS_MENSAGEM, DT_MENSAGEM) VALUES (99, 1, :T, :T, "
                                    "CURRENT_TIMESTAMP)"
                                 << "ID_MENSAGENS_ONLINE = 99";
        // Also without a column list; the four values follow the order of the table's columns.
        QTest::newRow("servico") << "TBWEB_SERVICE" << "DS_WEB_SERVICE"
                                 << "INSERT INTO TBWEB_SERVICE VALUES (99, :T, 'x', 'http')"
                                 << "ID_WEB_SERVICE = 99";
        // 'K' and 'E' only satisfy the two NOT NULL columns; no invoice with that key has to
        // exist.
        QTest::newRow("copia da parte") << "NF_REMETENTE" << "DESC_REMETENTE"
                                        << "INSERT INTO NF_REMETENTE (SQ_NOTA_FISCAL, DESC_REMETENTE, "
                                           "COD_EMITENTE) VALUES ('K', :T, 'E')"
                                        << "SQ_NOTA_FISCAL = 'K'";
        // The key is the only column of this table that refuses null, so nothing else needs a
        // value.
        QTest::newRow("nota") << "NOTA_FISCAL" << "DADOS_ADICS_COMPLEM"
                              << "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, DADOS_ADICS_COMPLEM) VALUES ('K', :T)"
                              << "SQ_NOTA_FISCAL = 'K'";
        // The literals fill the columns that refuse null. URXCRC accepts null and is left out, and
        // profile 2 is among the shipped profiles.
        QTest::newRow("usuario") << "USUARIOS" << "DESC_USUARIO"
                                 << "INSERT INTO USUARIOS (COD_USUARIO, DESC_USUARIO, CPF, LOGIN, SENHA, "
                                    "COD_PERFIL, CP01, CP02, CR01, CR02) VALUES (99, :T, '1', 'L', 'S', 2, 0, "
                                    "0, 'R', 'R')"
                                 << "COD_USUARIO = 99";
    }
    void textoAcentuado()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(QString, insercao);
        QFETCH(QString, chave);
        // The width is read from the database and not repeated in the data rows, so a column that
        // is resized is still tested at its full width. It counts characters, not bytes.
        const int largura = int(d().valor("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                                          "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                          "WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C",
                                          {{"T", tabela}, {"C", coluna}})
                                    .inteiro());
        QString texto;
        // Repeats the sample until it reaches the width, and the surplus is then cut. A column of
        // 30 takes the start of a single sample; wider ones take several in a row.
        while (texto.size() < largura)
            texto += amostraAcentuada();
        texto.truncate(largura);
        // Checks the sample before the database: a character outside WIN1252 would be lost in this
        // conversion, and the failure below would then be blamed on the column.
        QCOMPARE(text::deWin1252(text::paraWin1252(texto)), texto); // all of it is WIN1252

        // The text travels as a bound parameter, so no quoting is involved. Where :T appears
        // twice, the one value serves both places.
        d().executa(insercao, {{"T", texto}});
        // Names of tables and columns cannot be bound as parameters, so they are placed in the
        // statement's text; they come only from the data rows above.
        QCOMPARE(d().valor(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(coluna, tabela, chave)).texto(), texto);
        // As many bytes as characters means one byte for each. In UTF-8 the "Ç" alone would take
        // two, and the count would exceed the width.
        QCOMPARE(d().valor(QStringLiteral("SELECT OCTET_LENGTH(%1) FROM %2 WHERE %3").arg(coluna, tabela, chave))
                     .inteiro(),
                 qint64(largura));
        // The row must go, since later tests read some of these tables whole: the list of
        // countries, the profiles, the accounts, and the parameters that enter the digest.
        d().executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, chave));
    }

    // Rows the program relies on, as "column|column|..." in key order.
    void dadosFixos_data()
    {
        // Each query yields one text column. In SQL, joining a null gives null, so a row with a
        // missing part cannot match the text expected for it.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("status") << "SELECT COD_STATUS || '|' || DESC_STATUS FROM STATUS ORDER BY COD_STATUS"
                                << QStringList{"1|DISPONÍVEL", "2|EMITIDA", "3|CANCELADA", "4|APENAS SALVA",
                                               "5|TRANSMITIDA", "6|CANCELADA/TRANSMITIDA",
                                               "7|NOTA VIOLADA / CORROMPIDA", "8|INVÁLIDA - APENAS PARA TESTES",
                                               "9|NOTA CANCELADA POR OFÍCIO"};
        // PRIVILEGIADO is CHAR(1) and always full, so no blanks trail after the S or N.
        QTest::newRow("perfis") << "SELECT COD_PERFIL || '|' || DESC_PERFIL || '|' || PRIVILEGIADO FROM PERFIL "
                                   "ORDER BY COD_PERFIL"
                                << QStringList{"0|INTERNO|S", "1|ADMINISTRADOR|S", "2|EMISSOR|N"};
        // No condition, so this also states that the shipped database has exactly one account.
        QTest::newRow("conta interna") << "SELECT COD_USUARIO || '|' || COD_PERFIL || '|' || LOGIN FROM USUARIOS"
                                       << QStringList{"0|0|ZURIDO"};
        // Here the sort is by the joined text, not by the number. That gives the same order only
        // while the codes have one digit: "10|" would come before "1|".
        QTest::newRow("credito presumido")
            << "SELECT COD_TIPO_CRED_PRESUMIDO || '|' || DESC_TIPO_CRED_PRESUMIDO FROM TIPO_CREDITO_PRESUMIDO "
               "ORDER BY 1"
            << QStringList{"1|COOPERATIVA", "2|ESTABELECIMENTO INDUSTRIAL", "3|ESTABELECIMENTO EXPORTADOR",
                           "4|ESTABELECIMENTO PREPONDERANTEMENTE EXPORTADOR",
                           "5|ESTABELECIMENTO ATACADISTA (P/ TRANSFERÊNCIA EXPORTAÇÃO)", "6|ARMAZÉM GERAL"};
        QTest::newRow("tipo de emitente 5")
            << "SELECT DESC_TIPO_SOLICITANTE FROM TIPO_EMITENTE WHERE COD_TIPO_SOLICITANTE = 5"
            << QStringList{"COOPERATIVA NÃO INSCRITA"};
        // LIST joins the codes in the order the inner query delivers them, hence the sort inside.
        // The whole set is compared as a single text, so an added or missing code fails.
        QTest::newRow("tipos de emitente") << "SELECT LIST(COD_TIPO_SOLICITANTE) FROM (SELECT COD_TIPO_SOLICITANTE "
                                              "FROM TIPO_EMITENTE ORDER BY 1)"
                                           << QStringList{"0,1,2,3,4,5"};
        QTest::newRow("requerentes")
            << "SELECT COD_TIPO_REQUERENTE || '|' || DESC_TIPO_REQUERENTE FROM TIPO_REQUERENTE ORDER BY "
               "COD_TIPO_REQUERENTE"
            << QStringList{"1|PESSOA FÍSICA", "2|PESSOA JURÍDICA INSCRITA EM VELMORA",
                           "3|PESSOA JURÍDICA NÃO INSCRITA EM VELMORA", "4|PRODUTOR RURAL PESSOA FÍSICA",
                           "5|MICROEMPREENDEDOR INDIVIDUAL (MEI)"};
        // Sorted as integers and compared as text; only the codes matter here, not their
        // descriptions.
        QTest::newRow("tipos cadastrados")
            << "SELECT COD_TIPO_CADASTRADO FROM TIPO_CADASTRADO ORDER BY 1" << QStringList{"1", "2"};
        // Sorted by description, so this fixes which types exist but not which code belongs to
        // which.
        QTest::newRow("tipos de nota")
            << "SELECT DESC_TIPO_NOTA_FISCAL FROM TIPO_NOTA_FISCAL ORDER BY 1" << QStringList{"ENTRADA", "SAÍDA"};
        // No sort is needed for one row, and a second kind of circulation would fail the test.
        QTest::newRow("circulacao") << "SELECT COD_TIPO_CIRCULACAO || '|' || DESC_TIPO_CIRCULACAO FROM "
                                       "TIPO_CIRCULACAO"
                                    << QStringList{"1|INTERNA"};
        // The row must also be open-ended: setting an end date makes it vanish from the result and
        // fails the test.
        QTest::newRow("natureza 13")
            << "SELECT DESCRICAO FROM TIPO_NATUREZA_OPERACAO WHERE SQ_TIPO_NAT_OPERACAO = 13 AND DT_FIM IS NULL"
            << QStringList{"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"};
        // State 14 is also the one used in the municipality check at the end of this list.
        QTest::newRow("estado da casa") << "SELECT DESC_UF || '|' || COD_PAIS || '|' || SIGLA_UF FROM UF "
                                           "WHERE COD_UF = 14"
                                        << QStringList{"VELMORA|276|QK"};
        // The only country shipped; the one inserted by the accented-text test, 999, has to be
        // gone by now.
        QTest::newRow("pais") << "SELECT COD_PAIS FROM PAIS" << QStringList{"276"};
        // All three rates must exist and have no end date; one that was closed would be missing
        // from the list.
        QTest::newRow("aliquotas fixas")
            << "SELECT SQ_ALIQUOTA_BC || '|' || ESPECIE FROM ALIQUOTA_BC WHERE SQ_ALIQUOTA_BC IN (52, 53, 54) "
               "AND DT_FIM IS NULL ORDER BY 1"
            << QStringList{"52|A", "53|B", "54|C"};
        // Sorted as integers, so 126 comes after 90; as text it would come first. The list is
        // exact, so a further group with the flag set fails too.
        QTest::newRow("grupos com GTA") << "SELECT COD_GRUPO FROM GRUPOS_PRODUTOS WHERE EXIGE_GTA = 1 ORDER BY 1"
                                        << QStringList{"89", "90", "126", "137"};
        QTest::newRow("grupos de transporte e mudanca")
            << "SELECT COD_GRUPO || '|' || DESC_GRUPO FROM GRUPOS_PRODUTOS WHERE COD_GRUPO IN (11, 47) "
               "AND DT_FIM IS NULL ORDER BY 1"
            << QStringList{"11|PRESTAÇÃO DE SERVIÇO DE TRANSPORTE", "47|MUDANÇA"};
        // Both codes must be present and flagged for this kind of applicant; clearing either flag
        // drops its row.
        QTest::newRow("cfop do produtor rural")
            << "SELECT COD_CFOP FROM CFOP WHERE COD_CFOP IN (1151, 5152) AND TP_REQUERENTE_PR = 1 ORDER BY 1"
            << QStringList{"1151", "5152"};
        QTest::newRow("versao online") << "SELECT COD_APLICATIVO || '|' || VERSAO_APLICATIVO FROM "
                                          "TB_CONFIG_ATUAL_ONLINE"
                                       << QStringList{"21|1.04.01"};
        // The address is left out here, and its path is checked by the next row.
        QTest::newRow("servicos")
            << "SELECT ID_WEB_SERVICE || '|' || DS_WEB_SERVICE || '|' || DS_HTTP_HTTPS FROM TBWEB_SERVICE "
               "ORDER BY ID_WEB_SERVICE"
            << QStringList{"1|Recepção/Cancelamento de Sequência Numérica (Internet)|https",
                           "2|Recepção/Cancelamento de Sequência Numérica (Intranet)|http",
                           "3|Atualização de Notícias|https", "4|Transmissão de Arquivos|https"};
        // SUBSTRING keeps everything from the first slash on, so the host before it is not
        // compared and may change. The paths are compared exactly, including the case that sets
        // the first two apart.
        QTest::newRow("caminhos dos servicos")
            << "SELECT SUBSTRING(DS_URL_WEB_SERVICE FROM POSITION('/' IN DS_URL_WEB_SERVICE)) FROM TBWEB_SERVICE "
               "ORDER BY ID_WEB_SERVICE"
            << QStringList{"/ws/ServicosSequenciasNumericasVEKService?wsdl",
                           "/ws/ServicosSequenciasNumericasVEKService?WSDL", "/ws/NoticiasAplicativosService?wsdl",
                           "/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00"};
        // URXCRC is excluded because it depends on all the others and has a test of its own.
        // "UltimoBackup=" can only come from an empty string: a null value would make the whole
        // text null.
        QTest::newRow("parametros")
            << "SELECT CAMPO || '=' || VALOR FROM PARAMETROS WHERE CAMPO <> 'URXCRC' ORDER BY CAMPO"
            << QStringList{"IntervaloBackup=0",  "PrimeiroBackup=0",      "PrimeiroExpurgoBase=1",
                           "QuandoRealizarBackup=1", "RealizarBackupAutomatico=1", "SolicitarLoginLocal=0",
                           "UltimoBackup=",      "Versao=1.04.01",        "VersaoAnterior=",
                           "VersaoSistemaNoOnline="};
        // Asks only that there is at least one, so the list of municipalities can grow or shrink
        // without touching this test.
        QTest::newRow("municipios da casa em uso")
            << "SELECT IIF(COUNT(*) > 0, 'sim', 'nao') FROM MUNICIPIO WHERE COD_UF = 14 AND FL_ATIVO = 1"
            << QStringList{"sim"};
    }
    void dadosFixos()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, linhas);
        // The lists are compared whole, so the number of rows and their order count as much as
        // their text.
        QCOMPARE(d().coluna(sql), linhas);
    }

    // The PARAMETROS digest shipped in the URXCRC row matches the other rows,
    // so a new database passes the login's integrity check.
    void digestDosParametros()
    {
        QStringList linhas;
        // This query and the next sort by the same column, which is what makes entry i of both
        // lists belong to the same parameter. Changing one sort alone would pair names with the
        // wrong values.
        const QStringList campos = d().coluna("SELECT CAMPO FROM PARAMETROS ORDER BY CAMPO");
        // A null counts as an empty value, so the parameter still contributes its two lines.
        const QStringList valores = d().coluna("SELECT COALESCE(VALOR, '') FROM PARAMETROS ORDER BY CAMPO");
        for (int i = 0; i < campos.size(); ++i) {
            // The digest cannot be part of its own input.
            if (campos[i] == QLatin1String("URXCRC"))
                continue;
            // Two lines for each parameter: the name, then the name and value run together.
            // IntervaloBackup with the value 0 gives "IntervaloBackup" and "IntervaloBackup0".
            linhas << campos[i].trimmed() << campos[i].trimmed() + valores[i].trimmed();
        }
        // The lines are joined by CR LF, with one more after the last. The hash works on bytes, so
        // the WIN1252 conversion is part of the rule: an accented value in UTF-8 would give
        // another digest.
        const QByteArray entrada = text::paraWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // SHA-1 as 40 hexadecimal digits in capitals; the comparison is case-sensitive, so the
        // capitals matter.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(entrada, QCryptographicHash::Sha1).toHex().toUpper());
        // Any change to a shipped parameter, even to a blank inside a value, needs a new digest in
        // this row.
        QCOMPARE(d().valor("SELECT VALOR FROM PARAMETROS WHERE CAMPO = 'URXCRC'").texto(), digest);
    }
};

QTEST_MAIN(TestSchema)
#include "test_schema.moc"
