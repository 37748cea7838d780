/*
 * Checks how EObjetoInvalido turns an error code and an origin string into text, and how it builds
 * that origin from a place and a time. The table-driven tests rely on Qt Test running a _data slot
 * first and then the slot of the same name once per row, with QFETCH reading the columns by name.
 * The codes fall into two groups: those with a message, and those without one, where the origin
 * alone must survive. Other checks cover exact text endings and an exception caught through its
 * std::exception base. The tests share no state, so each can run alone.
 */
#include "core/VEKExceptions.h"

#include <QTest>

#include <exception>

using namespace Qt::StringLiterals;

class TestExcecao : public QObject {
    Q_OBJECT

private slots:
    void mensagemDoCodigo_data();
    void mensagemDoCodigo();
    void codigoSemTextoGuardaOrigem_data();
    void codigoSemTextoGuardaOrigem();
    void bordasDosTextos();
    void capturadaComoStdException();
    void montaOrigem_data();
    void montaOrigem();
};

void TestExcecao::mensagemDoCodigo_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");
    // Names each row after its code, so a failure for code 12 is reported as row "12"; the two
    // values must follow the column order declared above.
    auto linha = [](int codigo, const QString &texto) {
        QTest::addRow("%d", codigo) << codigo << texto;
    };
    // Texts are compared whole, so accents, capitals, punctuation and trailing blanks all count.
    // The numbers jump from 1 to 3 because code 2 belongs to the table of codes without text.
    linha(1, u"Ocorreu uma operação ilegal! O aplicativo será FINALIZADO."_s);
    linha(3, u"Nota Fiscal Tessira para operaçâo INTERESTADUAL somente válida após transmissão do arquivo à URX. Salve a nota e transmita o arquivo antes de imprimir a nota fiscal tessira."_s);
    linha(4, u"Somente será possível emitir notas fiscais tessiras após transmissão do arquivo com as notas fiscais JÁ EMITIDAS."_s);
    linha(5, u"Computador conectado à internet, deseja transmitir arquivos?"_s);
    linha(6, u"Nota fiscal de operação INTERESTADUAL, Favor acionar o comando \"SALVAR\", transmitir arquivo e no menu \"EMISSÃO\" acionar o comando emitir VEK salva para emitir a mesma."_s);
    linha(7, u"Favor transmitir, arquivo já possui 70% da sequência numérica EMITIDA."_s);
    linha(8, u"Para operação igual à MUDANÇA o remetente e o destinário devem ser a MESMA PESSOA."_s);
    linha(9, u"ABA TRANSPORTE - Placa ou Renavam: OBRIGATÓRIO."_s);
    linha(10, u"O CPF/CNPJ do Transportador deverá ser, obrigatóriamente, IGUAL ao CPF/CNPJ do Destinatário ou Remetente."_s);
    linha(11, u"ABA DADOS PRODUTOS/SERVIÇOS - Valor do Frete: OBRIGATÓRIO."_s);
    linha(12, u"O valor do frete deverá ser SEMPRE 0(ZERO) quando o transporte for de TERCEIROS e o Transpostador for INSCRITO EM VELMORA. "_s);
    linha(13, u"Não é possível emitir uma VEK, pois, a base de dados sofreu alteração. Favor transmitir seus dados."_s);
    linha(14, u"Não existe SEQUÊNCIA NUMÉRICA para este Emitente."_s);
    linha(15, u"Favor transmitir mesmo que não tenha emitido nenhuma nota."_s);
    linha(16, u"Erro ao alterar o campo de referência de STATUS da tabela de sequência numérica."_s);
    linha(17, u"Erro ao inserir dados na base."_s);
    linha(18, u"Para o grupo igual \"MUDANÇA\", o Remetente e o Destinatário DEVERÃO SER A MESMA PESSOA e os ENDEREÇOS DIFERENTES."_s);
    linha(19, u"Produto / Serviço já existente na lista."_s);
    linha(20, u"TODOS OS CAMPOS são de preenchimento obrigatório."_s);
    linha(21, u"Não existe itens cadastrados para este grupo. Volte a opção de cadastro de produtos para dar continuidade ao processo ou selecione um outro grupo."_s);
    linha(22, u"Hora inválida. Formato padrão para hora \"HH:MM\""_s);
    linha(23, u"Caso o campo \"TIPO\" na ABA TRANSPORTE for \"PRÓPRIO\" OU \"PRÓPRIO/OUTROS\", o campo \"CPF/CNPJ\" do Transportador DEVE SER IGUAL ao campo \"CPF/CNPJ\" do Destinatário ou Rementente."_s);
    linha(24, u"Não existem Remetentes/Destinatários OU Transportadores cadastrados para este emitente. Favor realizar os cadastros antes de emitir uma nota fiscal."_s);
    linha(25, u"O campo informado possui caracteres DIFERENTES de NÚMEROS INTEIROS."_s);
    linha(26, u"CPF / CNPJ inválido."_s);
    linha(27, u"Tamanho limite do campo ultrapassado."_s);
    linha(28, u"Chave primária não informada."_s);
    linha(29, u"O campo informado possui caracteres DIFERENTES de NÚMEROS DECIMAIS."_s);
    linha(30, u"Não foi possível conectar ao banco de TESTE DE CONEXÃO."_s);
    linha(31, u"Tabela de parâmetros do sistema INVÁLIDA."_s);
    linha(32, u"CPF do responsável INVÁLIDO."_s);
}

void TestExcecao::mensagemDoCodigo()
{
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    // The origin is not empty, yet the checks below expect the bare message: neither Mensagem()
    // nor what() may mix the origin in.
    const EObjetoInvalido e(codigo, u"origem"_s);
    QCOMPARE(e.Codigo(), codigo);
    QCOMPARE(e.Mensagem(), mensagem);
    QCOMPARE(EObjetoInvalido::MensagemDoCodigo(codigo), mensagem);
    // what() yields bytes, decoded here as UTF-8; another encoding would break accented texts such
    // as that of code 9.
    QCOMPARE(QString::fromUtf8(e.what()), mensagem);
}

void TestExcecao::codigoSemTextoGuardaOrigem_data()
{
    QTest::addColumn<int>("codigo");
    // Takes the neighbours of the table's two ends, 0 and 33, the gap at 2, and two values farther
    // out, -1 and 1000.
    for (int codigo : {-1, 0, 2, 33, 1000})
        QTest::addRow("%d", codigo) << codigo;
}

void TestExcecao::codigoSemTextoGuardaOrigem()
{
    QFETCH(int, codigo);
    const QString origem = u"17/03/2024 10:11:12 - VEKobjLogradouro - setCodUF. -> "_s;
    const EObjetoInvalido e(codigo, origem);
    QVERIFY(e.Mensagem().isEmpty());
    QCOMPARE(QByteArray(e.what()), QByteArray());
    QCOMPARE(e.Origem(), origem);
    QCOMPARE(e.Codigo(), codigo);
    // With no message to append, the full text is the origin unchanged, closing arrow and blank
    // included.
    QCOMPARE(e.TextoCompleto(), origem);
}

void TestExcecao::bordasDosTextos()
{
    // The blank after the full stop is part of the text, so trimming the message would fail here.
    QVERIFY(EObjetoInvalido::MensagemDoCodigo(12).endsWith(u"VELMORA. "));
    QVERIFY(EObjetoInvalido::MensagemDoCodigo(22).endsWith(u"\"HH:MM\""));
}

void TestExcecao::capturadaComoStdException()
{
    const QString origem = u"ObtemConfiguracaoSistema. -> "_s;
    try {
        throw EObjetoInvalido(31, origem);
    } catch (const std::exception &e) {
        // Catching by reference keeps the object's real type, so the cast can reach
        // TextoCompleto(); catching by value would slice it to the base.
        const auto *objeto = dynamic_cast<const EObjetoInvalido *>(&e);
        QVERIFY(objeto);
        // Origin and message are joined with nothing added between them: the " -> " is already the
        // tail of the origin.
        QCOMPARE(objeto->TextoCompleto(), origem + u"Tabela de parâmetros do sistema INVÁLIDA."_s);
        // Leaves on success, since control would otherwise run on from the handler into QFAIL.
        return;
    }
    QFAIL("not caught");
}

void TestExcecao::montaOrigem_data()
{
    QTest::addColumn<QDateTime>("quando");
    QTest::addColumn<QString>("esperado");
    // Must stay identical to the literal passed in montaOrigem(), because the expected text ends
    // with it.
    const QString local = u"VEKobjEmitente - setCPfCNPJ \"ValidaCNPJ(Value)\". -> "_s;
    // Single-digit parts show the zero padding: 7 March at 9:05:03 gives "07/03/2024 09:05:03",
    // then " - " and the place.
    QTest::newRow("com hora") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))
                              << u"07/03/2024 09:05:03 - "_s + local;
    // The general format leaves out the time at exactly midnight.
    QTest::newRow("meia-noite") << QDateTime(QDate(2024, 12, 31), QTime(0, 0))
                                << u"31/12/2024 - "_s + local;
}

void TestExcecao::montaOrigem()
{
    QFETCH(QDateTime, quando);
    QFETCH(QString, esperado);
    QCOMPARE(EObjetoInvalido::MontaOrigem(
                 u"VEKobjEmitente - setCPfCNPJ \"ValidaCNPJ(Value)\". -> "_s, quando),
             esperado);
}

QTEST_GUILESS_MAIN(TestExcecao)
#include "test_excecao.moc"
