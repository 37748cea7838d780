/*
 * Builds the read-only reference modules from one table of definitions instead of separate code
 * for each. A derived class passes its module name to the constructor, which finds the definition
 * and creates one data set per entry, with SQL, fields and a connection provider. The derived
 * class then binds its reference members by asking conjunto() for the sets by name. The sets are
 * created closed and belong to this object; connection and transaction are asked of the main data
 * module at each use.
 */
#include "VEKdmTabelaReferencia.h"
#include "core/VEKDatamodulePrincipal.h"

using namespace vek;
using dataset::DefinicaoCampo;

namespace {

// Rows of one kind of ALIQUOTA_BC as the lists show them before any operation
// narrows them (every row of the kind, closed ones too, so invoices saved
// with a rate that has since been closed still find it).
QString sqlAliquotaBC(const char *especie)
{
    // The kind is written into the SQL text rather than bound as a parameter, so it has to be a
    // constant of the program. The callers pass "A", "B" and "C"; "B" gives WHERE A.ESPECIE = 'B'.
    return QStringLiteral("SELECT * FROM ALIQUOTA_BC A WHERE A.ESPECIE = '%1' ORDER BY A.VLR_ALIQUOTA")
        .arg(QLatin1String(especie));
}

// One field list serves every ALIQUOTA_BC set, whatever its kind, because they all read the same
// table through sqlAliquotaBC.
QList<DefinicaoCampo> camposAliquotaBC()
{
    return {{.nome = QStringLiteral("SQ_ALIQUOTA_BC")}, {.nome = QStringLiteral("ESPECIE")},
            {.nome = QStringLiteral("DT_INICIO")},      {.nome = QStringLiteral("DT_FIM")},
            {.nome = QStringLiteral("VLR_ALIQUOTA")}};
}

// Shared by both product group sets, so a label changed here changes in the two of them.
QList<DefinicaoCampo> camposGrupos()
{
    return {{.nome = QStringLiteral("COD_GRUPO")},
            {.nome = QStringLiteral("DESC_GRUPO"), .rotulo = QStringLiteral("GRUPOS")},
            {.nome = QStringLiteral("DT_INICIO")},
            {.nome = QStringLiteral("DT_FIM")},
            {.nome = QStringLiteral("EXIGE_GTA"), .rotulo = QStringLiteral("EXIGE GTA")},
            {.nome = QStringLiteral("EXIGE_LICENCA_AMBIENTAL"), .rotulo = QStringLiteral("EXIGE LICENÇA AMBIENTAL")},
            {.nome = QStringLiteral("VEDADA_IMPRESSAO"), .rotulo = QStringLiteral("VEDADA IMPRESSÃO")},
            {.nome = QStringLiteral("FL_VALIDAR_LICENCA_AMB"), .rotulo = QStringLiteral("VALIDAR LICENÇA AMBIENTAL")},
            {.nome = QStringLiteral("FL_ATIVO_IMOBILIZADO"), .rotulo = QStringLiteral("ATIVO IMOBILIZADO")},
            {.nome = QStringLiteral("ID_CAPITULO_NCM"), .rotulo = QStringLiteral("ID CAPÍTULO NCM")}};
}

// Shared by cdsPais and cdsLkpPais, which also have the same SQL but remain separate sets, each
// with its own current row.
QList<DefinicaoCampo> camposPais()
{
    return {{.nome = QStringLiteral("COD_PAIS"), .rotulo = QStringLiteral("CÓDIGO PAÍS")},
            {.nome = QStringLiteral("DESC_PAIS"), .rotulo = QStringLiteral("DESCRIÇÃO PAÍS")},
            {.nome = QStringLiteral("SIGLA_01"), .rotulo = QStringLiteral("SIGLA PAIS - 01")},
            {.nome = QStringLiteral("SIGLA_02"), .rotulo = QStringLiteral("SIGLA PAIS - 02")}};
}

// Shared by the TdmMunicipio and TdmCidade sets. They all read MUNICIPIO and differ only in the
// rows their SQL lets through.
QList<DefinicaoCampo> camposCidade()
{
    return {{.nome = QStringLiteral("COD_MUNICIPIO"), .rotulo = QStringLiteral("CÓDIGO MUNICÍPIO")},
            {.nome = QStringLiteral("DESC_MUNICIPIO"), .rotulo = QStringLiteral("DESCRIÇÃO DO MUNICÍPIO")},
            {.nome = QStringLiteral("COD_UF"), .rotulo = QStringLiteral("CÓDIGO UF")}};
}

// Builds the whole table by value. Only definicoes() calls it, and keeps the result.
QList<TDefinicaoModulo> montaDefinicoes()
{
    // Only operations without an end date are listed, unlike the rate lists, which keep closed
    // rows. EXIBICAO joins code and name for display, so code 5101 named VENDA reads "5101 -
    // VENDA", and the rows are sorted by that joined text.
    const QString sqlCfop = QStringLiteral(
        "SELECT A.COD_CFOP, A.NATUREZA_OPERACAO, A.TP_REQUERENTE_PF, A.TP_REQUERENTE_PJ_NAO_INSCRITA, "
        "A.TP_REQUERENTE_PJ_INSCRITA, A.TP_REQUERENTE_PR, A.TP_REQUERENTE_MEI, A.TP_NOTA, A.TP_CIRCULACAO, "
        "A.SQ_TIPO_NAT_OPERACAO, A.CONDICIONADA_RETORNO, A.DT_INICIO, A.DT_FIM, "
        "(A.COD_CFOP || ' - ' || A.NATUREZA_OPERACAO) EXIBICAO "
        "FROM CFOP A WHERE A.DT_FIM IS NULL ORDER BY EXIBICAO");
    // Held in one variable because the edit list and the lookup list must show the same groups,
    // those without an end date, in the same order.
    const QString sqlGrupos =
        QStringLiteral("SELECT * FROM GRUPOS_PRODUTOS WHERE DT_FIM IS NULL ORDER BY DESC_GRUPO");

    // Each entry is a module name followed by its data sets, and each set is a name, its SQL and
    // its declared fields. The names are the link to the classes: TdmStatus passes "TdmStatus" to
    // the base constructor and asks conjunto() for "cdsStatus", so renaming on one side alone
    // raises when the module is created. The field list need not cover every selected column:
    // cdsUnidade_Medida selects COD_UND_MEDIDA without declaring it. A new reference list needs an
    // entry here and a class that uses the same names.
    return {
        {QStringLiteral("TdmTipoNotaFiscal"),
         {{QStringLiteral("cdsTipo_Nota_Fiscal"),
           QStringLiteral("SELECT * FROM TIPO_NOTA_FISCAL ORDER BY COD_TIPO_NOTA_FISCAL"),
           {{.nome = QStringLiteral("COD_TIPO_NOTA_FISCAL"), .rotulo = QStringLiteral("CÓDIGO TIPO NOTA FISCAL")},
            {.nome = QStringLiteral("DESC_TIPO_NOTA_FISCAL"), .rotulo = QStringLiteral("DESCRIÇÃO TIPO NOTA FISCAL")}}}}},
        {QStringLiteral("TdmUnidadeMedida"),
         {{QStringLiteral("cdsUnidade_Medida"),
           QStringLiteral("SELECT COD_UND_MEDIDA, DESC_UND_MEDIDA, SIGLA_UND_MEDIDA, "
                          "SIGLA_UND_MEDIDA ||'  -  '|| DESC_UND_MEDIDA Lookup "
                          "FROM UNIDADE_MEDIDA ORDER BY SIGLA_UND_MEDIDA"),
           {{.nome = QStringLiteral("DESC_UND_MEDIDA"), .rotulo = QStringLiteral("DESCRIÇÃO UNID. MEDIDA")},
            {.nome = QStringLiteral("SIGLA_UND_MEDIDA"), .rotulo = QStringLiteral("Unidade de Medida")},
            {.nome = QStringLiteral("LOOKUP"), .tamanho = 58}}}}},
        {QStringLiteral("TdmStatus"),
         {{QStringLiteral("cdsStatus"), QStringLiteral("SELECT * FROM STATUS A ORDER BY A.DESC_STATUS"),
           {{.nome = QStringLiteral("COD_STATUS"), .rotulo = QStringLiteral("CÓDIGO STATUS")},
            {.nome = QStringLiteral("DESC_STATUS"), .rotulo = QStringLiteral("DESCRIÇÃO STATUS")}}}}},
        {QStringLiteral("TdmMunicipio"),
         {{QStringLiteral("cdsMunIni"),
           QStringLiteral("SELECT * FROM MUNICIPIO WHERE COD_UF = 14 AND FL_ATIVO = 1 ORDER BY DESC_MUNICIPIO"),
           camposCidade()}}},
        {QStringLiteral("TdmPais"),
         {{QStringLiteral("cdsLkpPais"), QStringLiteral("SELECT * FROM PAIS WHERE COD_PAIS = 276"), camposPais()},
          {QStringLiteral("cdsPais"), QStringLiteral("SELECT * FROM PAIS WHERE COD_PAIS = 276"), camposPais()}}},
        {QStringLiteral("TdmUF"),
         {{QStringLiteral("cdsLkpUF"), QStringLiteral("select * from UF order by DESC_UF"),
           {{.nome = QStringLiteral("COD_UF")},
            {.nome = QStringLiteral("DESC_UF")},
            {.nome = QStringLiteral("COD_PAIS")},
            {.nome = QStringLiteral("SIGLA_UF")}}}}},
        {QStringLiteral("TdmCidade"),
         {{QStringLiteral("cdsCidades"), QStringLiteral("SELECT * FROM MUNICIPIO ORDER BY DESC_MUNICIPIO"),
           camposCidade()},
          {QStringLiteral("cdsLkpCidades"),
           QStringLiteral("SELECT * FROM MUNICIPIO WHERE FL_ATIVO = 1 ORDER BY DESC_MUNICIPIO"), camposCidade()}}},
        {QStringLiteral("TdmTipoContratado"),
         {{QStringLiteral("cdsLkpTipoContratado"),
           QStringLiteral("SELECT COD_TIPO_CADASTRADO, DESC_TIPO_CADASTRADO FROM TIPO_CADASTRADO "
                          "ORDER BY COD_TIPO_CADASTRADO"),
           {{.nome = QStringLiteral("COD_TIPO_CADASTRADO")}, {.nome = QStringLiteral("DESC_TIPO_CADASTRADO")}}}}},
        {QStringLiteral("TdmPerfil"),
         {{QStringLiteral("cdsPerfil"), QStringLiteral("SELECT * FROM PERFIL WHERE COD_PERFIL <> 0 ORDER BY COD_PERFIL"),
           {{.nome = QStringLiteral("COD_PERFIL"), .rotulo = QStringLiteral("CÓDIGO PERFIL")},
            {.nome = QStringLiteral("DESC_PERFIL"), .rotulo = QStringLiteral("DESCRIÇÃO PERFIL")},
            {.nome = QStringLiteral("PRIVILEGIADO"), .rotulo = QStringLiteral("PRIVILÉGIO ADMINISTRATIVO")}}}}},
        {QStringLiteral("TdmCFOP"),
         {{QStringLiteral("cdsCFOP"), sqlCfop,
           {{.nome = QStringLiteral("COD_CFOP")},
            {.nome = QStringLiteral("NATUREZA_OPERACAO")},
            {.nome = QStringLiteral("TP_REQUERENTE_PF")},
            {.nome = QStringLiteral("TP_REQUERENTE_PJ_NAO_INSCRITA")},
            {.nome = QStringLiteral("TP_REQUERENTE_PJ_INSCRITA")},
            {.nome = QStringLiteral("TP_REQUERENTE_PR")},
            {.nome = QStringLiteral("TP_REQUERENTE_MEI")},
            {.nome = QStringLiteral("TP_NOTA")},
            {.nome = QStringLiteral("TP_CIRCULACAO")},
            {.nome = QStringLiteral("SQ_TIPO_NAT_OPERACAO")},
            {.nome = QStringLiteral("CONDICIONADA_RETORNO")},
            {.nome = QStringLiteral("DT_INICIO")},
            {.nome = QStringLiteral("DT_FIM")},
            {.nome = QStringLiteral("EXIBICAO"), .tamanho = 364}}}}},
        {QStringLiteral("TdmSituacaoTributaria"),
         {{QStringLiteral("cdsSituacao_Tributaria"),
           QStringLiteral("SELECT (CST || ' - ' || DESCRICAO) SITUACAO, SQ_SITUACAO_TRIBUTARIA, CST, DESCRICAO, "
                          "DT_INICIO, DT_FIM FROM SITUACAO_TRIBUTARIA WHERE CST NOT IN (10, 30, 60, 70) ORDER BY CST"),
           {{.nome = QStringLiteral("SITUACAO"), .tamanho = 134},
            {.nome = QStringLiteral("SQ_SITUACAO_TRIBUTARIA")},
            {.nome = QStringLiteral("CST")},
            {.nome = QStringLiteral("DESCRICAO")},
            {.nome = QStringLiteral("DT_INICIO")},
            {.nome = QStringLiteral("DT_FIM")}}}}},
        {QStringLiteral("TdmAliquota"),
         {{QStringLiteral("cdsAliquota"), sqlAliquotaBC("A"), camposAliquotaBC()},
          {QStringLiteral("cdsAliquotaFrete"), sqlAliquotaBC("A"), camposAliquotaBC()}}},
        {QStringLiteral("TdmBaseCalcRedProd"),
         {{QStringLiteral("cdsBase_Calc_Red_Prod"), sqlAliquotaBC("B"), camposAliquotaBC()}}},
        {QStringLiteral("TdmGruposProdutos"),
         {{QStringLiteral("cdsGrupos_Produtos"), sqlGrupos, camposGrupos()},
          {QStringLiteral("cdsLkpGrupos_Produtos"), sqlGrupos, camposGrupos()}}},
        {QStringLiteral("TdmCredPresProd"),
         {{QStringLiteral("cdsCredito_Presumido_Prod"), sqlAliquotaBC("C"), camposAliquotaBC()},
          {QStringLiteral("cdsCredito_Presumido_Frete"), sqlAliquotaBC("C"), camposAliquotaBC()}}},
        {QStringLiteral("TdmTipoNaturezaOperacao"),
         {{QStringLiteral("cdsTipo_Natureza_Operacao"),
           QStringLiteral("SELECT * FROM TIPO_NATUREZA_OPERACAO WHERE SQ_TIPO_NAT_OPERACAO <> 9 AND DT_FIM IS NULL "
                          "ORDER BY SQ_TIPO_NAT_OPERACAO"),
           {{.nome = QStringLiteral("SQ_TIPO_NAT_OPERACAO"), .rotulo = QStringLiteral("CÓDIGO TIPO NATUREZA OPERAÇÃO")},
            {.nome = QStringLiteral("DESCRICAO"), .rotulo = QStringLiteral("DESCRIÇÃO TIPO NATUREZA OPERAÇÃO")},
            {.nome = QStringLiteral("DT_INICIO")},
            {.nome = QStringLiteral("DT_FIM")}}}}},
        {QStringLiteral("TdmTipoCirculacao"),
         {{QStringLiteral("cdsTipo_Circulacao"),
           QStringLiteral("SELECT * FROM TIPO_CIRCULACAO ORDER BY COD_TIPO_CIRCULACAO"),
           {{.nome = QStringLiteral("COD_TIPO_CIRCULACAO"), .rotulo = QStringLiteral("CÓDIGO TIPO CIRCULAÇÃO")},
            {.nome = QStringLiteral("DESC_TIPO_CIRCULACAO"), .rotulo = QStringLiteral("DESCRIÇÃO TIPO CIRCULAÇÃO")}}}}},
        {QStringLiteral("TdmTipoEmitente"),
         {{QStringLiteral("cdsTipoEmitente"),
           QStringLiteral("SELECT * FROM TIPO_EMITENTE ORDER BY DESC_TIPO_SOLICITANTE"),
           {{.nome = QStringLiteral("COD_TIPO_SOLICITANTE"), .rotulo = QStringLiteral("CÓDIGO TIPO EMITENTE")},
            {.nome = QStringLiteral("DESC_TIPO_SOLICITANTE"), .rotulo = QStringLiteral("DESCRIÇÃO TIPO EMITENTE")}}}}},
        {QStringLiteral("TdmTipoCreditoPresumido"),
         {{QStringLiteral("cdsTipoCreditoPresumido"),
           QStringLiteral("SELECT COD_TIPO_CRED_PRESUMIDO, DESC_TIPO_CRED_PRESUMIDO FROM TIPO_CREDITO_PRESUMIDO "
                          "ORDER BY COD_TIPO_CRED_PRESUMIDO"),
           {{.nome = QStringLiteral("DESC_TIPO_CRED_PRESUMIDO"), .tamanho = 150}}}}},
    };
}

} // namespace

const QList<TDefinicaoModulo> &TdmTabelaReferencia::definicoes()
{
    // Built at the first call and kept until the process ends. The language guarantees a single
    // initialisation even when several threads arrive together, and the lazy start avoids
    // depending on the order of static objects between source files.
    static const QList<TDefinicaoModulo> tabela = montaDefinicoes();
    return tabela;
}

// The result points into the static table, so it stays valid after the call and must not be
// deleted. The comparison is exact, including case; an unknown name gives null, which the
// constructor turns into an exception.
const TDefinicaoModulo *TdmTabelaReferencia::definicao(const QString &modulo)
{
    for (const TDefinicaoModulo &d : definicoes())
        if (d.nome == modulo)
            return &d;
    return nullptr;
}

// Runs before the members of a derived class are initialised, which is why those can call
// conjunto() in their own initialiser lists. All sets have to be created here for that to work.
TdmTabelaReferencia::TdmTabelaReferencia(const QString &modulo, TdmPrincipal *dm) : m_dm(dm), m_nome(modulo)
{
    const TDefinicaoModulo *d = definicao(modulo);
    // Stops construction at once, so a misspelt module name shows up when the module is created
    // and not when a list is first opened.
    if (!d)
        throw dataset::Erro(QStringLiteral("Módulo de tabela de referência desconhecido: %1").arg(modulo));
    dataset::Provedor provedor;
    // The callbacks go through dm() instead of keeping a connection, so a module may be created
    // before the main data module. They hold this object's address, which the sets need for as
    // long as they are used.
    provedor.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    provedor.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };
    // The sets are created in the order of the definition, and conjuntos() returns them in that
    // order.
    for (const TDefinicaoConjunto &c : d->conjuntos) {
        // Each set is allocated on its own and only its pointer is stored. References given out by
        // conjunto() therefore stay valid while further sets are added.
        auto cds = std::make_unique<dataset::ConjuntoDados>(c.nome);
        cds->defineProvedor(provedor);
        // Only the text is set here. Nothing in this constructor opens a set, so no query is
        // needed to build a module.
        cds->defineSql(c.sql);
        for (const DefinicaoCampo &campo : c.campos)
            cds->declara(campo);
        m_conjuntos.push_back(std::move(cds));
    }
}

// The sets are destroyed with the module, which ends every reference from conjunto() and every
// pointer from conjuntos().
TdmTabelaReferencia::~TdmTabelaReferencia() = default;

// Gives a modifiable set although the method is const, since only the pointer is part of this
// object's constant state. The caller gets a reference and not ownership.
dataset::ConjuntoDados &TdmTabelaReferencia::conjunto(const QString &nome) const
{
    // A linear search by exact name is enough here: the definitions give a module one or two sets.
    for (const auto &c : m_conjuntos)
        if (c->nome() == nome)
            return *c;
    // A wrong name raises instead of returning null, because derived classes bind the result to a
    // reference member, which cannot be empty. Both names are replaced in one call, so a percent
    // sign in the first cannot disturb the second.
    throw dataset::Erro(QStringLiteral("O módulo %1 não tem o conjunto %2.").arg(m_nome, nome));
}

// The list is a new one at each call, but its pointers still belong to this module: a caller may
// use the sets, not delete them.
QList<dataset::ConjuntoDados *> TdmTabelaReferencia::conjuntos() const
{
    QList<dataset::ConjuntoDados *> r;
    for (const auto &c : m_conjuntos)
        r << c.get();
    return r;
}

TdmPrincipal &TdmTabelaReferencia::dm() const
{
    // The module given to the constructor takes precedence. Without it the process-wide one is
    // looked up anew each time, so one set after this object was created is found. With neither,
    // using a set's connection raises here.
    TdmPrincipal *dm = m_dm ? m_dm : dmPrincipal();
    if (!dm)
        throw dataset::Erro(QStringLiteral("Não há módulo de dados principal."));
    return *dm;
}
