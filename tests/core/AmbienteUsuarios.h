#pragma once
// The users' tests: a program folder with the settings, the main data
// module and the users module installed as the process's instances, and
// users created through the register's dataset (so they are stored as the
// window stores them).
#include "AmbienteModulos.h"
#include "core/HashSenha.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmUsuarios.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

struct AmbienteUsuarios : AmbienteModulos {
    TdmParamentros parametros;
    TdmUsuarios usuarios{&dm};

    AmbienteUsuarios()
    {
        // Hashes of the users made here are cheap; the built-in row keeps the
        // program's count.
        vek::senha::defineIteracoes(1000);
        defineDmParamentros(&parametros);
        defineDmUsuarios(&usuarios);
    }
    ~AmbienteUsuarios()
    {
        defineDmUsuarios(nullptr);
        defineDmParamentros(nullptr);
        vek::senha::defineIteracoes(600'000);
    }

    struct Usuario {
        QString nome = QStringLiteral("MARIA DA SILVA");
        QString cpf = QStringLiteral("52998224725");
        QString login = QStringLiteral("MARIA");
        QString senha = QStringLiteral("SEGREDO1");
        int perfil = 1;
        int cp01 = 1;
        QString cr01 = QStringLiteral("TOTO DO SITIO");
        int cp02 = 2;
        QString cr02 = QStringLiteral("PIAO DE MADEIRA");
    };
    // Inserts through cdsUsuarios (hashes and checksum by its post); the code.
    int cria(const Usuario &u)
    {
        vek::dataset::ConjuntoDados &c = usuarios.cdsUsuarios;
        if (!c.ativo())
            c.abre();
        c.anexa();
        const int codigo = usuarios.ProximoCodigoUsuario();
        c.defineValor("COD_USUARIO", codigo);
        c.defineValor("DESC_USUARIO", u.nome);
        c.defineValor("CPF", u.cpf);
        c.defineValor("LOGIN", u.login);
        c.defineValor("SENHA", u.senha);
        c.defineValor("COD_PERFIL", u.perfil);
        c.defineValor("CP01", u.cp01);
        c.defineValor("CR01", u.cr01);
        c.defineValor("CP02", u.cp02);
        c.defineValor("CR02", u.cr02);
        c.grava();
        c.aplicaAtualizacoes();
        return codigo;
    }
    Usuario emissor() const
    {
        Usuario u;
        u.nome = QStringLiteral("JOAO EMISSOR");
        u.cpf = QStringLiteral("11144477735");
        u.login = QStringLiteral("JOAO");
        u.senha = QStringLiteral("OUTRA2");
        u.perfil = 2;
        return u;
    }
    // A change made outside the program.
    void executaFora(const QString &sql)
    {
        auto c = vek::db::Conexao::abre({programa.banco()});
        auto t = c->iniciaTransacao();
        vek::db::Consulta q(*t, sql);
        q.executa();
        t->commit();
    }
};
