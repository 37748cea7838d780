/*
 * Builds one flat list of window, control and help number when it is first asked for, then answers
 * lookups by scanning that list. The constructor fills it through small helpers: one takes the
 * fixed rows of a window, the others generate the repeated address fields whose names follow a
 * pattern. Several windows reuse the same number for the same kind of field, so a number does not
 * identify a single control. After construction the list does not change, and the order of entries
 * matters only where two of them could match the same question.
 */
#include "VEKLibHelp.h"

namespace {

// The parts of an address: type of complement N and complement N (N = 1..6)
// take the numbers 12 + 2N and 13 + 2N wherever they appear.
constexpr int kPrimeiroComplemento = 12;

// Window entries are written as rows of (control, number); an empty control
// is the window itself.
struct Entrada {
    // Points at string literals, which live as long as the program; adiciona receives the text as
    // a QString, so the rows themselves may be temporary.
    const char *controle;
    int idAjuda;
};

} // namespace

// Appends without looking for an existing entry. If a control were entered twice for one window,
// RetornaIdAjuda would return the first number and the second would have no effect.
void TListHelp::adiciona(const QString &janela, const QString &controle, int idAjuda)
{
    m_itens.append(TContextHelp(janela, controle, idAjuda));
}

TListHelp::TListHelp()
{
    // May be called several times for the same window: each call only adds rows, so a window's
    // entries need not stand together. The names pass through QLatin1String and so must stay
    // within Latin-1.
    auto janela = [this](const char *nome, std::initializer_list<Entrada> entradas) {
        for (const Entrada &e : entradas)
            adiciona(QLatin1String(nome), QLatin1String(e.controle), e.idAjuda);
    };
    // The six complement pairs of an address; the names are patterns with %1
    // for N.
    auto complementos = [this](const char *nome, const QString &tipo, const QString &complemento) {
        // N stays a single digit, so arg puts exactly one character in place of %1; names with a
        // leading zero carry that zero in the pattern itself.
        for (int n = 1; n <= 6; ++n) {
            // For N = 1 the pair gets 14 and 15, for N = 6 it gets 24 and 25. The block thus fills
            // the gap between 13, the house number, and 26, the district field that follows in
            // each address.
            adiciona(QLatin1String(nome), tipo.arg(n), kPrimeiroComplemento + 2 * n);
            adiciona(QLatin1String(nome), complemento.arg(n), kPrimeiroComplemento + 1 + 2 * n);
        }
    };

    janela("frmPrincipalVEK", {{"", 1}});

    const char *parte = "frmRemetenteDestinatarioTransportador";
    janela(parte, {{"", 2},
                   {"dblkcbbTipoCadastro", 3},
                   {"dbcbbTipoIdentificacao", 4},
                   {"dbedtCPFCNPJ", 5},
                   {"dbedtInscEstadual", 6},
                   {"dbedtNome", 7},
                   {"dbedtContato", 8},
                   {"dbedtEmail", 9},
                   {"dbedtFone", 10},
                   {"dblkcbbCOD_TIPO_LOGRADOURO", 11},
                   {"dbedtLogradouro", 12},
                   {"dbedtNumero", 13}});
    // The two patterns differ: the type has a zero before N and the description has none, so N = 3
    // gives dblkcbbTipoComplemento03 with 18 and dbedtDESC_COMPLEMENTO3 with 19.
    complementos(parte, QStringLiteral("dblkcbbTipoComplemento0%1"), QStringLiteral("dbedtDESC_COMPLEMENTO%1"));
    janela(parte, {{"dbedtBairro", 26},
                   {"dbedtCEP", 27},
                   {"dbedtDistrito", 28},
                   {"dblkcbbCOD_PAIS", 29},
                   {"dblkcbbCOD_UF", 30},
                   {"dblkcbbCOD_MUNICIPIO", 31}});

    janela("frmProdutos", {{"", 32}, {"dblkcbxCOD_GRUPO", 33}, {"dbeDescricao_Produto", 34}});

    janela("frmUsuarios", {{"", 35},
                           {"dbedtUsuario", 36},
                           {"dbedtCPF", 37},
                           {"dbedtEmail", 38},
                           {"dbedtLogin", 39},
                           {"dblkcbxCOD_PERFIL", 40},
                           {"dbedtSENHA", 41},
                           {"edtConfirmarSenha", 42},
                           {"cbbPergunta01", 43},
                           {"dbedtResp01", 44},
                           {"cbbPergunta02", 45},
                           {"dbedtResp02", 46}});

    // The login and the new password with its confirmation reuse 39, 41 and 42 of the user window,
    // so a change to those help texts shows in both. The login control is spelled dbedtLOGIN here
    // and dbedtLogin there; the comparison is case-sensitive, so both spellings must stay.
    janela("frmAlterarSenha", {{"", 47},
                               {"dbedtLOGIN", 39},
                               {"edtSenhaAtual", 48},
                               {"edtNovaSenha", 41},
                               {"edtConfirmarSenha", 42}});

    // Tax number, state registration and e-mail share 5, 6 and 9 with the party register; the
    // other fields have numbers of their own.
    janela("frmCadastroEmitente", {{"", 49},
                                   {"dblkcbxTipoEmitente", 50},
                                   {"dbedtDescEmitente", 51},
                                   {"rgAtualizadoOnline", 52},
                                   {"dbedtCNPJEmitente", 5},
                                   {"dbedtInscEstadual", 6},
                                   {"dbedtEmail", 9},
                                   {"dbedtCodUndAdm", 53},
                                   {"dbedtUndAdm", 54},
                                   {"dbedtSigla", 55},
                                   {"dbedtMunicipio", 56},
                                   {"dbedtDescResponsavel", 57},
                                   {"dbedtCPFResponsavel", 58},
                                   {"dbedtInscEstadualMatriz", 59}});

    // With only the window's own entry, every control of this window resolves to 60.
    janela("frmSelecionaEmitente", {{"", 60}});

    const char *nota = "frmEmissaoNota";
    // The edt fields under ts3 repeat 64 to 67 of the dblkcbx fields under ts2, so a choice and
    // its later display lead to the same help.
    janela(nota, {{"", 61},
                  {"medtRecuperaNota", 62},
                  {"ts2", 63},
                  {"dblkcbxTipoRequerente", 64},
                  {"dblkcbxTipoNotaFiscal", 65},
                  {"dblkcbxTipoCirculacao", 66},
                  {"dblkcbxNaturezaOperacao", 67},
                  {"ts3", 68},
                  {"edtTipoRequerente", 64},
                  {"edtTipoNotaFiscal", 65},
                  {"edtTipoCirculacao", 66},
                  {"edtNaturezaOperacao", 67},
                  {"dblkcbbDESC_CFOP", 69},
                  {"JvDBDateEdit1", 70},
                  {"jvtmdtHoraSaida", 71},
                  {"ts4", 72}});
    // The sender's and the recipient's copies carry the numbers of the
    // party register's fields: edtRemTipo, edtRemCpfCnpj... and edtDestTipo...
    auto copiaParte = [&](const QString &papel) {
        // Both markers are filled by one arg call: "Rem" and "Tipo" give edtRemTipo.
        auto adicionaCampo = [&](const char *campo, int id) {
            adiciona(QLatin1String(nota), QStringLiteral("edt%1%2").arg(papel, QLatin1String(campo)), id);
        };
        // Numbers 8, 9 and 10 are skipped because no contact, e-mail or phone field is entered for
        // these copies.
        adicionaCampo("Tipo", 4);
        adicionaCampo("CpfCnpj", 5);
        adicionaCampo("IE", 6);
        adicionaCampo("Descricao", 7);
        adicionaCampo("TpLog", 11);
        adicionaCampo("Log", 12);
        adicionaCampo("Num", 13);
        // The role is joined with + so that %1 is still in the text when complementos fills it;
        // "Rem" with N = 2 gives edtRemTpCompl02 with 16 and edtRemCompl02 with 17.
        complementos(nota, "edt" + papel + "TpCompl0%1", "edt" + papel + "Compl0%1");
        adicionaCampo("Bairro", 26);
        adicionaCampo("Cep", 27);
        adicionaCampo("Distrito", 28);
        adicionaCampo("Pais", 29);
        adicionaCampo("UF", 30);
        adicionaCampo("Cidade", 31);
    };
    copiaParte(QStringLiteral("Rem"));
    janela(nota, {{"ts5", 73}});
    copiaParte(QStringLiteral("Dest"));
    // The carrier's address is shorter than the other two: it has no complement pairs, and its
    // combined district field takes 26. Its fields are therefore listed by hand instead of going
    // through copiaParte.
    janela(nota, {{"ts6", 74},
                  {"dbrgrpDESTI_IND_COOP", 75},
                  {"dblkcbxTipoDestinatarioRessarcido", 76},
                  {"dbrgrpDESTI_IND_COOP1", 77},
                  {"dbedtVLR_RESSARCIMENTO", 78},
                  {"dblkcbxMunicipioInicioTransp", 79},
                  {"ts9", 80},
                  {"dbrgrpTRANSP_TIPO", 81},
                  {"dbrgrpTRANSP_JA_CONTRATADO", 82},
                  {"dbrgrpTRANSP_FRETE_POR_CONTA", 83},
                  {"dbedtTRANSP_IDENTIF", 84},
                  {"dbedtVLR_FRETE", 85},
                  {"dblkcbxVLR_ALIQ_FRETE", 86},
                  {"dblkcbxVLR_CREDTO_PRES", 87},
                  {"dbedtVLR_ICMS_FRTE", 88},
                  {"dbrgrpSOMAR_FRETE_NOTA", 89},
                  {"edtTRANSP_CPF_CNPJ", 5},
                  {"edtTRANSP_IE", 6},
                  {"edtTRANSP_DESCRICAO", 7},
                  {"edtTRANSP_LOGRADOURO", 12},
                  {"edtTRANSP_BAIRRO_DISTRITO", 26},
                  {"edtTRANSP_CEP", 27},
                  {"edtTRANSP_UF", 30},
                  {"edtTRANSP_MUNICIPIO", 31},
                  {"dbedtTRANSP_PLACA", 90},
                  {"dbedtTRANSP_RENAVAM", 91},
                  {"dbedtVOL_QUANT", 92},
                  {"dbedtVOL_NUMERO", 93},
                  {"dbedtVOL_ESPECIE", 94},
                  {"dbedtVOL_PESO_BRT", 95},
                  {"dbedtVOL_MARCA", 96},
                  {"dbedtVOL_PESO_LIQ", 97},
                  {"ts7", 98},
                  {"edtTotalNota", 99},
                  {"dblkcbxGrupo_Produto", 101},
                  {"dblkcbxProdutos", 102},
                  {"dblkcbxOrigem", 103},
                  {"dblkcbxUnid_Medida", 104},
                  {"dbedtQuantidade", 105},
                  {"dbedtValor_Unitario", 106},
                  {"dbedtVLR_TOTAL_ITEM", 107},
                  {"dblkcbxCST", 108},
                  {"dblkcbxBase_Calc_Red_DE", 109},
                  {"dblkcbxAliquota_Produto", 110},
                  {"dblkcbxCredito_Presumido_Prod", 111},
                  {"ts8", 112},
                  {"dbedtBASE_CALC_ICMS_OPER_PREST", 113},
                  {"dbedtVLR_ICMS_OPER_PREST", 114},
                  {"dbedtCERTIF_CREDTO_PR", 115},
                  {"dbedtVLR_CREDTO_PRES", 116},
                  {"dbedtVLR_ICMS_RECOLHER", 117},
                  {"dbedtVLR_TOTAL_PROD_PREST", 118},
                  {"dbedtOUTRAS_DESP_ACESSORIAIS", 119},
                  {"dbedtVLR_TOTAL_IPI", 120},
                  {"dbedtVLR_SEGURO", 121},
                  {"dbedtVLR_TOTAL_VEK", 122},
                  {"ts10", 123},
                  {"dbedtDADOS_ADIC_GTA", 124},
                  {"dbedtDADOS_ADIC_LIC_AMBIENTAL", 125},
                  {"dbmmoDADOS_ADICS_COMPLEM", 126},
                  {"mmoInconsistencias", 127}});
}

// A linear scan. For frmProdutos and dblkcbxCOD_GRUPO it meets the window's entry, keeps 32, then
// finds the control and returns 33. An unknown control of that window runs to the end of the list
// and yields the kept 32.
int TListHelp::RetornaIdAjuda(const QString &janela, const QString &controle) const
{
    // Zero remains when no entry of the window was met, so callers can tell it apart from the
    // numbers in the map, which start at 1.
    int id = 0;
    for (const TContextHelp &c : m_itens) {
        if (c.Janela() != janela)
            continue;
        // Does not return yet, because the control's own entry may follow. When the requested
        // control is empty, the next test matches this same entry and returns at once.
        if (c.Controle().isEmpty())
            id = c.IdAjuda();
        if (c.Controle() == controle)
            return c.IdAjuda();
    }
    return id;
}

const TListHelp &ListHelp()
{
    // A function-local static is constructed on the first call, and the language makes that
    // construction safe across threads. The returned reference stays valid until the program ends.
    static const TListHelp lista;
    return lista;
}
