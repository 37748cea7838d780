/*
 * Exercises the setters, getters and defaults of the emitter, address, invoice and item objects.
 * Rows built by the data slots name a property as text, and a map of closures turns that name into
 * calls on a real object, so one test body serves two classes. Accepted values are compared with
 * what the getter returns, while refused ones must raise EObjetoInvalido with the expected code
 * and place and leave the earlier value alone. The remaining slots check the integer syntax of
 * address fields, a new invoice, and amounts that must survive the trip from column to object and
 * back unchanged.
 */
#include "core/VEKExceptions.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjItensNota.h"
#include "core/VEKobjLogradouro.h"
#include "core/VEKobjNotaFiscal.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// One property of a value object reached by name: its setter and its getter
// on fresh objects.
struct Propriedade {
    // A refusal by the real setter passes straight through this call as an exception, which is
    // what the setters test catches.
    std::function<void(const QString &)> define;
    std::function<QString()> le;
};

// Owns one emitter and one address together with the closures that act on them. The closures hold
// this object's own address, so a copied or moved Objetos would carry closures still acting on the
// first one; keep it as a local and use it in place.
class Objetos {
public:
    Objetos()
    {
        // Binds a setter and getter pair to m_emitente. The member pointers are captured by value
        // because they are parameters of this lambda and are gone once it returns. Only setters
        // taking const QString & and const getters returning QString fit, so a property of another
        // type needs its own binding.
        auto emitente = [this](void (TEmitente::*set)(const QString &), QString (TEmitente::*get)() const) {
            return Propriedade{[this, set](const QString &v) { (m_emitente.*set)(v); },
                               [this, get] { return (m_emitente.*get)(); }};
        };
        // A second binder is needed because the class is part of a member pointer's type, so the
        // emitter's binder cannot accept TLogradouro members.
        auto logradouro = [this](void (TLogradouro::*set)(const QString &), QString (TLogradouro::*get)() const) {
            return Propriedade{[this, set](const QString &v) { (m_logradouro.*set)(v); },
                               [this, get] { return (m_logradouro.*get)(); }};
        };
        // The keys must equal the names used in setters_data. A row naming a property that has no
        // entry here fails at the null check in setters instead of being skipped.
        m_props = {
            {u"TEmitente.CPfCNPJ"_s, emitente(&TEmitente::setCPfCNPJ, &TEmitente::CPfCNPJ)},
            {u"TEmitente.CpfResponsavel"_s, emitente(&TEmitente::setCpfResponsavel, &TEmitente::CpfResponsavel)},
            {u"TEmitente.DescEmitente"_s, emitente(&TEmitente::SetDescEmitente, &TEmitente::DescEmitente)},
            {u"TEmitente.Email"_s, emitente(&TEmitente::setEmail, &TEmitente::Email)},
            {u"TEmitente.DescUnidAdm"_s, emitente(&TEmitente::setDescUnidAdm, &TEmitente::DescUnidAdm)},
            {u"TEmitente.SiglaUnidAdm"_s, emitente(&TEmitente::setSiglaUnidAdm, &TEmitente::SiglaUnidAdm)},
            {u"TEmitente.MunicipioUnidAdm"_s, emitente(&TEmitente::setMunicipioUnidAdm, &TEmitente::MunicipioUnidAdm)},
            {u"TEmitente.DescResponsavel"_s, emitente(&TEmitente::setDescResponsavel, &TEmitente::DescResponsavel)},
            {u"TLogradouro.Numero"_s, logradouro(&TLogradouro::setNumero, &TLogradouro::Numero)},
            {u"TLogradouro.CodMunicipio"_s, logradouro(&TLogradouro::setCodMunicipio, &TLogradouro::CodMunicipio)},
            {u"TLogradouro.CodUF"_s, logradouro(&TLogradouro::setCodUF, &TLogradouro::CodUF)},
            {u"TLogradouro.CodPais"_s, logradouro(&TLogradouro::setCodPais, &TLogradouro::CodPais)},
            {u"TLogradouro.DescLogradouro"_s, logradouro(&TLogradouro::setDescLogradouro, &TLogradouro::DescLogradouro)},
            {u"TLogradouro.DescBairro"_s, logradouro(&TLogradouro::setDescBairro, &TLogradouro::DescBairro)},
            {u"TLogradouro.Distrito"_s, logradouro(&TLogradouro::setDistrito, &TLogradouro::Distrito)},
            {u"TLogradouro.Cep"_s, logradouro(&TLogradouro::setCep, &TLogradouro::Cep)},
            {u"TLogradouro.CodTipoComplemento1"_s, logradouro(&TLogradouro::setCodTipoComplemento1, &TLogradouro::CodTipoComplemento1)},
            {u"TLogradouro.CodTipoComplemento2"_s, logradouro(&TLogradouro::setCodTipoComplemento2, &TLogradouro::CodTipoComplemento2)},
            {u"TLogradouro.CodTipoComplemento3"_s, logradouro(&TLogradouro::setCodTipoComplemento3, &TLogradouro::CodTipoComplemento3)},
            {u"TLogradouro.CodTipoComplemento4"_s, logradouro(&TLogradouro::setCodTipoComplemento4, &TLogradouro::CodTipoComplemento4)},
            {u"TLogradouro.CodTipoComplemento5"_s, logradouro(&TLogradouro::setCodTipoComplemento5, &TLogradouro::CodTipoComplemento5)},
            {u"TLogradouro.CodTipoComplemento6"_s, logradouro(&TLogradouro::setCodTipoComplemento6, &TLogradouro::CodTipoComplemento6)},
            {u"TLogradouro.DescComplemento4"_s, logradouro(&TLogradouro::setDescComplemento4, &TLogradouro::DescComplemento4)},
        };
    }

    // Gives a null pointer for an unknown name. Otherwise the pointer leads into the map and stays
    // valid as long as this object lives, since nothing is removed from the map.
    Propriedade *propriedade(const QString &nome)
    {
        // A lookup with operator[] would add an empty entry for a misspelt name, and calling its
        // empty function would throw std::bad_function_call, hiding the real mistake.
        const auto it = m_props.find(nome);
        return it == m_props.end() ? nullptr : &it->second;
    }

private:
    TEmitente m_emitente;
    TLogradouro m_logradouro;
    std::map<QString, Propriedade> m_props;
};

// The last two digits are check digits. Weights 10 down to 2 over 529982247 give 295, remainder 9
// modulo 11, so the first is 11 - 9 = 2; weights 11 down to 2 with that 2 included give 347,
// remainder 6, so the second is 5. Ending in 26 instead must be refused.
const QString kCpfValido = u"52998224725"_s;
// The same arithmetic with the CNPJ weights: the first twelve digits sum to 102, remainder 3,
// giving 8; with the 8 included the sum is 120, remainder 10, giving 1. Hence the ending 81, and
// 82 in the refused row.
const QString kCnpjValido = u"11222333000181"_s;

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so both names
// have to change together. Slots without such a partner run once.
class TestObjetos : public QObject {
    Q_OBJECT

private slots:
    void setters_data();
    void setters();
    void inteiroDosEnderecos_data();
    void inteiroDosEnderecos();
    void notaSemItens();
    void itemDescricaoMaiuscula();
    void notaGuardaValoresExatos_data();
    void notaGuardaValoresExatos();
};

// Each row: the property, a valid earlier value, the value given, then either
// the value stored (codigo 0) or the code and the place text of the refusal
// (and the earlier value stays).
void TestObjetos::setters_data()
{
    // Columns have to exist before the first row, and each row streams its values in this order
    // and with these types. The QFETCH names in setters must match too, or the fetch fails at run
    // time.
    QTest::addColumn<QString>("propriedade");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("local");

    // The earlier value is a null QString, which tells setters to leave the new object as it was
    // constructed.
    auto aceita = [](const char *nome, const QString &propriedade, const QString &valor, const QString &guardado) {
        QTest::newRow(nome) << propriedade << QString() << valor << guardado << 0 << QString();
    };
    // The expected value is the earlier one in upper case because some of these setters store
    // capitals: "bl" is read back as "BL". Digits are unaffected. A refusal row for a property
    // that keeps lower case must therefore use an earlier value without small letters.
    auto recusa = [](const char *nome, const QString &propriedade, const QString &anterior, const QString &valor,
                     int codigo, const QString &local) {
        QTest::newRow(nome) << propriedade << anterior << valor << anterior.toUpper() << codigo << local;
    };

    const QString cpfCnpj = u"TEmitente.CPfCNPJ"_s;
    // The place text names the validator that refused, and the rows show that length picks it: 3
    // or 11 characters report ValidaCPF, while 12, 14 or 18 report ValidaCNPJ.
    const QString viaCpf = u"VEKobjEmitente - setCPfCNPJ \"ValidaCPF(Value)\". -> "_s;
    const QString viaCnpj = u"VEKobjEmitente - setCPfCNPJ \"ValidaCNPJ(Value)\". -> "_s;
    // Accepted only in this exact spelling: the lower case form further down is examined as a CPF
    // and refused with code 26.
    aceita("CPfCNPJ URX", cpfCnpj, u"URX"_s, u"URX"_s);
    aceita("CPfCNPJ vazio", cpfCnpj, QString(), QString());
    aceita("CPfCNPJ CPF", cpfCnpj, kCpfValido, kCpfValido);
    aceita("CPfCNPJ CNPJ", cpfCnpj, kCnpjValido, kCnpjValido);
    recusa("CPfCNPJ CPF dígito errado", cpfCnpj, u"URX"_s, u"52998224726"_s, 26, viaCpf);
    // Repeated digits satisfy the check arithmetic: the weights sum to 54 and then 65, both
    // leaving 10, so both check digits come out as 1. Only a separate rule against repetition can
    // refuse this value.
    recusa("CPfCNPJ CPF repetido", cpfCnpj, kCnpjValido, u"11111111111"_s, 26, viaCpf);
    recusa("CPfCNPJ curto", cpfCnpj, kCpfValido, u"123"_s, 26, viaCpf);
    recusa("CPfCNPJ urx minúsculo", cpfCnpj, kCpfValido, u"urx"_s, 26, viaCpf);
    recusa("CPfCNPJ CNPJ dígito errado", cpfCnpj, kCpfValido, u"11222333000182"_s, 26, viaCnpj);
    // The punctuation is not stripped before validation, so a mask around a valid number is enough
    // for a refusal.
    recusa("CPfCNPJ CNPJ com máscara", cpfCnpj, kCpfValido, u"11.222.333/0001-81"_s, 26, viaCnpj);
    recusa("CPfCNPJ 12 dígitos", cpfCnpj, kCpfValido, u"529982247250"_s, 26, viaCnpj);

    const QString responsavel = u"TEmitente.CpfResponsavel"_s;
    const QString viaResponsavel = u"VEKobjEmitente - setCpfResponsavel \"ValidaCPF(Value)\". -> "_s;
    aceita("CpfResponsavel vazio", responsavel, QString(), QString());
    aceita("CpfResponsavel CPF", responsavel, kCpfValido, kCpfValido);
    // Above 11 characters this setter stores the text without validating it, unlike setCPfCNPJ.
    // This row and the next one, made of twelve letters, pin that down.
    aceita("CpfResponsavel CNPJ sem exame", responsavel, kCnpjValido, kCnpjValido);
    aceita("CpfResponsavel 12 caracteres sem exame", responsavel, u"xxxxxxxxxxxx"_s, u"xxxxxxxxxxxx"_s);
    recusa("CpfResponsavel dígito errado", responsavel, kCpfValido, u"52998224726"_s, 32, viaResponsavel);
    // Exactly 11 characters with the dots counted, so it still falls under the CPF check and fails
    // there.
    recusa("CpfResponsavel com máscara", responsavel, kCpfValido, u"529.982.247"_s, 32, viaResponsavel);

    const QString descEmitente = u"TEmitente.DescEmitente"_s;
    // The limit of 160 counts characters, not bytes: this text takes 320 bytes in UTF-8 and is
    // still accepted. It also shows that accented letters are capitalised.
    aceita("DescEmitente 160", descEmitente, QString(160, u'ç'), QString(160, u'Ç'));
    aceita("DescEmitente maiúsculas", descEmitente, u"Agropecuária São João"_s, u"AGROPECUÁRIA SÃO JOÃO"_s);
    recusa("DescEmitente 161", descEmitente, u"anterior"_s, QString(161, u'a'), 27,
           u"VEKobjEmitente - SetDescEmitente. -> "_s);
    aceita("Email minúsculas", u"TEmitente.Email"_s, u"Fulano.Ção@Exemplo.COM.BR"_s, u"fulano.ção@exemplo.com.br"_s);
    aceita("DescUnidAdm", u"TEmitente.DescUnidAdm"_s, u"agência de são josé"_s, u"AGÊNCIA DE SÃO JOSÉ"_s);
    aceita("SiglaUnidAdm", u"TEmitente.SiglaUnidAdm"_s, u"qk"_s, u"QK"_s);
    aceita("MunicipioUnidAdm", u"TEmitente.MunicipioUnidAdm"_s, u"Goiânia"_s, u"GOIÂNIA"_s);
    aceita("DescResponsavel como dado", u"TEmitente.DescResponsavel"_s, u"José da Silva"_s, u"José da Silva"_s);

    const QString numero = u"TLogradouro.Numero"_s;
    const QString viaNumero = u"VEKobjLogradouro - setNumero. -> "_s;
    aceita("Numero 12", numero, u"12"_s, u"12"_s);
    // Hexadecimal text counts as an integer here, but the field keeps what was typed: it reads
    // back as "$1F", not as 31.
    aceita("Numero hexadecimal guardado como dado", numero, u"$1F"_s, u"$1F"_s);
    recusa("Numero vazio", numero, u"7"_s, QString(), 25, viaNumero);
    recusa("Numero 12A", numero, u"7"_s, u"12A"_s, 25, viaNumero);
    recusa("Numero S/N", numero, u"7"_s, u"S/N"_s, 25, viaNumero);
    aceita("CodMunicipio", u"TLogradouro.CodMunicipio"_s, u"5208707"_s, u"5208707"_s);
    // The third character of the refused value is the letter O, not a zero, so it is easily
    // misread as the accepted code in the row before.
    recusa("CodMunicipio", u"TLogradouro.CodMunicipio"_s, u"1"_s, u"52O8707"_s, 25,
           u"VEKobjLogradouro - setCodMunicipio. -> "_s);
    aceita("CodUF", u"TLogradouro.CodUF"_s, u"14"_s, u"14"_s);
    recusa("CodUF", u"TLogradouro.CodUF"_s, u"14"_s, u"QK"_s, 25, u"VEKobjLogradouro - setCodUF. -> "_s);
    aceita("CodPais", u"TLogradouro.CodPais"_s, u"276"_s, u"276"_s);
    recusa("CodPais", u"TLogradouro.CodPais"_s, u"276"_s, u"2,76"_s, 25, u"VEKobjLogradouro - setCodPais. -> "_s);

    // The six setters report their own number in the place text, so a setter pasted from its
    // neighbour with the wrong number fails its row. Two letters fit and are capitalised; three
    // are refused with code 27.
    for (int i = 1; i <= 6; ++i) {
        const QString prop = u"TLogradouro.CodTipoComplemento%1"_s.arg(i);
        const QByteArray ok = "CodTipoComplemento" + QByteArray::number(i) + " duas letras";
        const QByteArray longo = "CodTipoComplemento" + QByteArray::number(i) + " três letras";
        aceita(ok.constData(), prop, u"ap"_s, u"AP"_s);
        recusa(longo.constData(), prop, u"bl"_s, u"apt"_s, 27,
               u"VEKobjLogradouro - setCodTipoComplemento%1. -> "_s.arg(i));
    }
    aceita("CodTipoComplemento1 vazio", u"TLogradouro.CodTipoComplemento1"_s, QString(), QString());
    aceita("DescComplemento4", u"TLogradouro.DescComplemento4"_s, u"fundos"_s, u"FUNDOS"_s);
    aceita("DescLogradouro", u"TLogradouro.DescLogradouro"_s, u"rua são joão"_s, u"RUA SÃO JOÃO"_s);
    aceita("DescBairro", u"TLogradouro.DescBairro"_s, u"setor aeroporto"_s, u"SETOR AEROPORTO"_s);
    aceita("Distrito", u"TLogradouro.Distrito"_s, u"vila açu"_s, u"VILA AÇU"_s);
    aceita("Cep como dado", u"TLogradouro.Cep"_s, u"74.000-000"_s, u"74.000-000"_s);
}

void TestObjetos::setters()
{
    QFETCH(QString, propriedade);
    QFETCH(QString, anterior);
    QFETCH(QString, valor);
    QFETCH(QString, guardado);
    QFETCH(int, codigo);
    QFETCH(QString, local);

    // Built anew for each row, so a value stored by one row cannot satisfy the expectation of
    // another.
    Objetos objetos;
    Propriedade *p = objetos.propriedade(propriedade);
    // A failed check returns from the slot, so the pointer is not used when the name is unknown.
    QVERIFY2(p, qPrintable(propriedade));
    // Tests for null and not for empty, which leaves a row free to give an empty but non-null text
    // as an earlier value to be set.
    if (!anterior.isNull())
        p->define(anterior);

    // Code 0 marks an accepted value. Nothing is caught on this path, so an unexpected refusal
    // leaves the slot as an exception and fails the row.
    if (codigo == 0) {
        p->define(valor);
        QCOMPARE(p->le(), guardado);
        return;
    }
    try {
        p->define(valor);
    } catch (const EObjetoInvalido &e) {
        QCOMPARE(e.Codigo(), codigo);
        QCOMPARE(e.Mensagem(), EObjetoInvalido::MensagemDoCodigo(codigo));
        // "<date and time, general format> - <place>"
        const QRegularExpression forma(u"^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)? - "_s
                                       + QRegularExpression::escape(local) + u"$"_s);
        // The place is escaped because it contains parentheses, dots and other pattern characters.
        // The time group is optional, so "17/12/2026 - place" matches as well as the form with
        // hours, and the anchors reject extra text on either side.
        QVERIFY2(forma.match(e.Origem()).hasMatch(), qPrintable(e.Origem()));
        QCOMPARE(p->le(), guardado); // the earlier value stays
        return;
    }
    QFAIL("the value was accepted");
}

void TestObjetos::inteiroDosEnderecos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("inteiro");
    // The accepted form is leading spaces, an optional sign, then decimal digits or a $, x or 0x
    // prefix with hexadecimal digits. Trailing spaces, tabs and non-ASCII digits are refused.
    // Decimals must fit a signed 32-bit integer, while hexadecimal may use all 32 bits: $FFFFFFFF
    // passes and $100000000, which needs 33, does not.
    const std::pair<const char16_t *, bool> casos[] = {
        {u"0", true}, {u"12", true}, {u"   12", true}, {u"-5", true}, {u"+5", true},
        {u"007", true}, {u"2147483647", true}, {u"-2147483648", true},
        {u"$1F", true}, {u"x1f", true}, {u"X1F", true}, {u"0x1F", true}, {u"0X1f", true},
        {u"-$10", true}, {u"$FFFFFFFF", true},
        {u"", false}, {u"   ", false}, {u"12 ", false}, {u"1 2", false}, {u"\t12", false},
        {u"12A", false}, {u"1.5", false}, {u"1,5", false}, {u"-", false}, {u"+-1", false},
        {u"$", false}, {u"0x", false}, {u"$G", false}, {u"0x-1", false}, {u"00x1", false},
        {u"2147483648", false}, {u"-2147483649", false}, {u"99999999999999999999", false},
        {u"$100000000", false}, {u"\u0661\u0662", false}, {u"\uFF11\uFF12", false},
    };
    for (const auto &[texto, inteiro] : casos)
        QTest::newRow(QString::fromUtf16(texto).toUtf8().constData()) << QString::fromUtf16(texto) << inteiro;
}

void TestObjetos::inteiroDosEnderecos()
{
    QFETCH(QString, texto);
    QFETCH(bool, inteiro);
    QCOMPARE(TLogradouro::EhInteiro(texto), inteiro);
}

// Pins what a new invoice holds before anything is loaded: no items, status 0, a zero total and an
// invalid date.
void TestObjetos::notaSemItens()
{
    TNotaFiscal nota;
    QVERIFY(nota.ItensNota().isEmpty());
    QCOMPARE(nota.CodStatus(), 0);
    QVERIFY(nota.VlrTotalVek().ehZero());
    QVERIFY(!nota.DataEmissao().isValid());
}

void TestObjetos::itemDescricaoMaiuscula()
{
    TItensNota item;
    item.setDescItem(u"farelo de milho moído"_s);
    QCOMPARE(item.DescItem(), u"FARELO DE MILHO MOÍDO"_s);

    // Appending through the accessor must change the invoice's own list. If ItensNota() returned a
    // copy, the item would be lost and the list read below would be empty.
    TNotaFiscal nota;
    nota.ItensNota().append(item);
    QCOMPARE(nota.ItensNota().constFirst().DescItem(), u"FARELO DE MILHO MOÍDO"_s);
}

// Amounts go through the objects and back to the columns without a digit
// changing (NUMERIC(18,4) of the items, NUMERIC(18,2) of the header).
void TestObjetos::notaGuardaValoresExatos_data()
{
    // The column value is the amount without its decimal point: 123456789,9999 at scale 4 is
    // 1234567899999. It needs 64 bits, since 32 would already overflow on that row.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("escala");
    QTest::addColumn<qint64>("coluna");
    QTest::newRow("0,0001") << u"0,0001"_s << 4 << qint64(1);
    QTest::newRow("123456789,9999") << u"123456789,9999"_s << 4 << qint64(1234567899999);
    QTest::newRow("-0,0001") << u"-0,0001"_s << 4 << qint64(-1);
    QTest::newRow("cabeçalho 0,01") << u"0,01"_s << 2 << qint64(1);
    // The top of the range of four decimals in 64 bits.
    QTest::newRow("cabeçalho 922337203685477,58") << u"922.337.203.685.477,58"_s << 2 << qint64(92233720368547758);
}

// Starts from the raw column value, passes it through Money and the object, then checks both the
// formatted text and the raw value. With four decimals held in 64 bits, 922337203685477,58 becomes
// 9223372036854775800, just under the limit of 9223372036854775807; one more cent would not fit.
void TestObjetos::notaGuardaValoresExatos()
{
    QFETCH(QString, texto);
    QFETCH(int, escala);
    QFETCH(qint64, coluna);
    const vek::db::Valor lido(vek::db::Decimal{coluna, escala});

    // The scale decides which object is under test: 4 stands for an item's unit price, anything
    // else for the invoice total.
    if (escala == 4) {
        TItensNota item;
        item.setVlrUnitItem(Money::deValor(lido));
        // This pattern has no thousands separator, so dots are taken out of the expected text
        // before comparing. The decimal comma stays, although the pattern itself writes a point.
        QCOMPARE(item.VlrUnitItem().formata(u"0.0000"), texto.remove(u'.'));
        QCOMPARE(item.VlrUnitItem().paraDecimal(4).escalado, coluna);
    } else {
        TNotaFiscal nota;
        nota.setVlrTotalVek(Money::deValor(lido));
        QCOMPARE(nota.VlrTotalVek().formata(u"#,##0.00"), texto);
        QCOMPARE(nota.VlrTotalVek().paraDecimal(2).escalado, coluna);
    }
}

// Creates only a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestObjetos)
#include "test_objetos.moc"
