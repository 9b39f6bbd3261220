// The live figures the page carries of its own: the starter books' figures
// and the ones the figure page shows. Each is a block's `figura`, exactly as
// a chapter module holds it; the authoring checks run over all of them.
export const FIGURES = {
  // A parabola whose opening the learner changes.
  parabola: {
    name: "parabola",
    como: "A curva é o gráfico de y = a·x². Move o a e vê a parábola abrir e fechar; o ponto P está sempre na curva.",
    paineis: [
      {
        kind: "grafico",
        campos: {
          titulo: "y = {a}·x²",
          eixos: "x, y",
          janela: "x de -4 a 4, y de -4 a 8",
          marcas: "x 1, y 1",
          grelha: "sim",
          funcoes: "a·x^2",
          pontos: "P(1, a)",
          varia: "a de -2 a 3, passo 0.5, começa em 1, «a abertura»",
          mostra: "y em x = 2 = 4a, casas 1",
          diz: "«Com a = 0 não há parábola: é a reta y = 0.» se a = 0; «Abre para baixo.» se a < 0; «Abre para cima.»",
          passos:
            "«Começa com a = 1.» põe a em 1; «Fecha-a: põe o a em 3.» espera a ≥ 3 «Mais estreita!»; «Vê o que acontece a zero.» anima a de 3 a 0; «Quanto vale y em x = 2 agora?» pede 4a «Certo!»",
        },
      },
    ],
  },
  // The angles of a triangle: C moves, the three angles always add to 180°.
  triangulo: {
    name: "triangulo",
    como: "O triângulo ABC tem o vértice C em cima. Muda o ângulo em A e repara que a soma dos três ângulos não muda.",
    paineis: [
      {
        kind: "desenho",
        campos: {
          titulo: "Ângulo em A: {a, casas 0}°",
          pontos: "A(0, 0), B(6, 0), C(6·tg(b·π/180)/(tg(a·π/180) + tg(b·π/180)), 6·tg(a·π/180)·tg(b·π/180)/(tg(a·π/180) + tg(b·π/180)))",
          tracos: "segmento AB; segmento BC azul; segmento CA vermelho; angulo BAC cheio amarelo",
          nomes: "sim",
          varia: "a de 20 a 100, passo 1, começa em 50, «o ângulo em A», em °, casas 0, arrasta C; b de 20 a 60, passo 1, começa em 60, «o ângulo em B», em °, casas 0",
          mostra: "ângulo em C = 180 − a − b em °, casas 0; soma = a + b + (180 − a − b) em °, casas 0",
          diz: "«O ângulo em C é reto.» se 180 − a − b = 90; «O ângulo em C é obtuso.» se 180 − a − b > 90; «Os três ângulos são agudos.»",
        },
      },
    ],
  },
  // Heads and tails: a seeded walk and where games of it end.
  passeio: {
    name: "passeio",
    como: "Cada lançamento de moeda sobe ou desce um degrau. O primeiro painel mostra um jogo; o segundo, onde acabam 200 jogos.",
    paineis: [
      {
        kind: "grafico",
        campos: {
          titulo: "Jogo {s, casas 0}: acaba em {final(s, n), casas 0}",
          janela: "x de 0 a 100, y de -20 a 20",
          curvas: "passeio(s, n)",
          varia: "s de 1 a 1000, passo 1, começa em 7, «o jogo», casas 0, sorteia «Outro jogo»; n de 10 a 100, passo 10, começa em 100, «lançamentos», casas 0",
          mostra: "lançamentos à frente = vezesafrente(s, n), casas 0; regressos a zero = regressos(s, n), casas 0; mais longe de zero = amplitude(s, n), casas 0",
        },
      },
      {
        kind: "barras",
        campos: {
          titulo: "Onde acabam 200 jogos de {n, casas 0} lançamentos",
          escala: "0 a 60 de 10 em 10",
          series: "finais(s, 200, n)",
          diz: "«{finais(s, 200, n, 0), casas 0} jogos acabam empatados.»",
        },
      },
    ],
  },
  // A balance with a named weight: x is found when it stays level.
  balanca: {
    name: "balanca",
    como: "À esquerda estão três caixas iguais e um peso de 2; à direita, 11. Escolhe o peso de cada caixa até a balança ficar direita.",
    paineis: [
      {
        kind: "balanca",
        campos: {
          esquerda: "x, x, x, 2",
          direita: "w:11",
          varia: "x de 0 a 5, passo 1, começa em 1, «cada caixa», casas 0",
          mostra: "à esquerda = 3x + 2, casas 0; à direita = 11, casas 0",
          diz: "«Equilíbrio: cada caixa pesa {x, casas 0}.» se 3x + 2 = 11; «Pesa mais a esquerda.» se 3x + 2 > 11; «Pesa mais a direita.»",
        },
      },
    ],
  },
  // A pie and a table read from one choice.
  turma: {
    name: "turma",
    como: "A turma escolheu um desporto. Troca a turma e vê o setor e a linha da tabela mudarem juntos.",
    paineis: [
      {
        kind: "circular",
        campos: {
          titulo: "Turma {turma}",
          setores: "futebol {escolhe(turma, 12, 9), casas 0}; natação {escolhe(turma, 6, 11), casas 0}; ténis {escolhe(turma, 4, 5), casas 0}",
          varia: "turma entre «A», «B»",
        },
      },
      {
        kind: "tabela",
        campos: {
          cabeca: "ambas",
          linhas: "desporto | alunos; futebol | {escolhe(turma, 12, 9), casas 0}; natação | {escolhe(turma, 6, 11), casas 0}; ténis | {escolhe(turma, 4, 5), casas 0}",
          acesas: "{escolhe(turma, 2, 3), casas 0},2",
          mostra: "alunos = escolhe(turma, 22, 25), casas 0",
        },
      },
    ],
  },
  // Two sets drawn apart or together, and a relation whose arrows follow a choice.
  conjuntos: {
    name: "conjuntos",
    como: "Cada círculo é um conjunto de alunos; a parte sombreada é quem está nos dois. Muda quantos estão nos dois e vê os círculos aproximarem-se ou afastarem-se. Ao lado, cada aluno aponta para o seu desporto.",
    paineis: [
      {
        kind: "venn",
        campos: {
          titulo: "Futebol e natação",
          conjuntos: "F «futebol», N «natação»",
          regioes: "F {12 − ambos, casas 0}; FN {ambos, casas 0}; N {9 − ambos, casas 0}; fora 4",
          sombra: "FN",
          afastamento: "2 − ambos/6",
          varia: "ambos de 0 a 6, passo 1, começa em 3, «nos dois», casas 0",
          mostra: "só futebol = 12 − ambos, casas 0; alunos = 25 − ambos, casas 0",
        },
      },
      {
        kind: "relacao",
        campos: {
          titulo: "Quem joga o quê",
          nomes: "alunos, desportos",
          objetos: "Ana, Rui, Eva",
          imagens: "futebol, natação, ténis",
          setas: "Ana → futebol; Rui → {escolhe(rui, \"natação\", \"ténis\")}; Eva → natação",
          varia: "rui entre «natação», «ténis», chama-se «o Rui joga»",
          diz: "«Cada aluno tem um só desporto: é uma função.»",
        },
      },
    ],
  },
  // Two coins: the tree of their faces and where the heads of many throws fall.
  moedas: {
    name: "moedas",
    como: "A árvore mostra as faces de duas moedas; o caminho aceso é o que escolhes. O diagrama de pontos mostra quantas caras saíram em vinte lançamentos das duas moedas.",
    paineis: [
      {
        kind: "arvore",
        campos: {
          titulo: "Duas moedas",
          ramos: "C 1/2, E 1/2",
          niveis: "2",
          colunas: "1.ª moeda, 2.ª moeda, probabilidade",
          resultados: "sim",
          acesas: "{escolhe(caminho, \"C-C\", \"C-E; E-C\", \"E-E\")}",
          varia: "caminho entre «duas caras», «uma cara», «nenhuma cara», chama-se «o caminho»",
          mostra: "probabilidade = escolhe(caminho, 0.25, 0.5, 0.25)",
        },
      },
      {
        kind: "diagrama-de-pontos",
        campos: {
          titulo: "Caras em vinte lançamentos",
          valores: "0 {5 − k, casas 0}; 1 {10 + k, casas 0}; 2 5",
          de: "0",
          ate: "2",
          passo: "1",
          varia: "k de 0 a 3, passo 1, começa em 0, «mais uma cara», casas 0",
          mostra: "média = (10 + k + 10)/20",
        },
      },
    ],
  },
  // A relation the learner draws, and one whose elements the learner chooses.
  ligacoes: {
    name: "ligacoes",
    como: "No primeiro painel ligas cada número ao seu resto na divisão por 3; no segundo, escolhes um elemento e vês as suas setas.",
    paineis: [
      {
        kind: "relacao",
        campos: {
          titulo: "O resto na divisão por 3",
          nomes: "números, restos",
          objetos: "4, 5, 6, 7",
          imagens: "0, 1, 2",
          varia: "liga",
        },
      },
      {
        kind: "relacao",
        campos: {
          titulo: "Quem é amigo de quem",
          nomes: "alunos, amigos",
          objetos: "Ana, Rui, Eva",
          imagens: "Jó, Lia",
          setas: "Ana → Jó; Ana → Lia; Eva → Lia",
          varia: "escolhe",
        },
      },
    ],
  },
  // Dots the learner adds and takes away, and a table whose row is chosen.
  dados: {
    name: "dados",
    como: "Cada ponto é uma família e o número de irmãos. Junta ou tira pontos e vê a média e a mediana mudarem. Na tabela, escolhe uma linha.",
    paineis: [
      {
        kind: "diagrama-de-pontos",
        campos: {
          titulo: "Irmãos de cada aluno",
          valores: "0 2; 1 4; 2 3; 3 1",
          de: "0",
          ate: "5",
          passo: "1",
          varia: "edita",
        },
      },
      {
        kind: "tabela",
        campos: {
          cabeca: "sim",
          linhas: "irmãos | alunos; 0 | 2; 1 | 4; 2 | 3; 3 | 1",
          varia: "escolhe linha",
        },
      },
    ],
  },
  // A path traced through the points of a grid, and a triangle chosen from them.
  caminhos: {
    name: "caminhos",
    como: "Traça um caminho de A até D pelos pontos que quiseres e compara o comprimento. Ao lado, escolhe três pontos e vê a área do triângulo.",
    paineis: [
      {
        kind: "desenho",
        campos: {
          titulo: "Um caminho de A a D",
          pontos: "A(0, 0), B(3, 0), C(3, 4), D(6, 4), E(0, 4)",
          tracos: "segmento AD tracejado cinzento",
          varia: "traça caminho",
        },
      },
      {
        kind: "desenho",
        campos: {
          titulo: "Três vértices",
          pontos: "A(0, 0), B(4, 0), C(4, 3), D(0, 3), E(2, 5)",
          varia: "escolhe 3 pontos",
        },
      },
    ],
  },
  // Handles of a graph: a point carried along the curve, a point moved
  // freely that sets two values, a value on the x axis and a cursor.
  declive: {
    name: "declive",
    como: "Arrasta o ponto P pela parábola e o ponto Q para onde quiseres. O cursor marca um valor de x e a raiz r anda pelo eixo.",
    paineis: [
      {
        kind: "grafico",
        campos: {
          titulo: "y = x²/2",
          janela: "x de -4 a 4, y de -2 a 8",
          funcoes: "x^2/2",
          pontos: "Q(u, v)",
          varia:
            "p de -3 a 3, passo 0.5, começa em 1, «P na curva», leva um ponto pela curva 1; u de -3 a 3, passo 0.5, começa em 2, «Q, abcissa», arrasta Q com v; v de -1 a 7, passo 0.5, começa em 1, «Q, ordenada»; r de -4 a 4, passo 0.5, começa em -2, «a raiz», no eixo x; c de -4 a 4, passo 0.5, começa em 0, «o cursor», num cursor",
          mostra: "altura de P = p^2/2; Q acima da curva = v − u^2/2",
          diz: "«Q está acima da parábola.» se v > u^2/2; «Q está na parábola.» se v = u^2/2; «Q está abaixo da parábola.»",
        },
      },
    ],
  },
  // A line and a parabola with their cut points, on a graph with its marks
  // and grid; the line's slope is also a point dragged (its control hidden),
  // and a tour shows the cut points one by one.
  cortes: {
    name: "cortes",
    como: "A parábola é y = x² e a reta passa pela origem. Arrasta o ponto M ou usa as setas do teclado, e vê onde a reta corta a parábola.",
    voices: { eve: { ficheiro: "eve/figuras/cortes.mp3", ms: 6200, hash: "5a1c0e9b7d3f2a64", marcas: [[0, 0], [3100, 1]] } },
    paineis: [
      {
        kind: "grafico",
        campos: {
          titulo: "y = x² e y = {m, casas 1}x",
          eixos: "x, y",
          janela: "x de -3 a 4, y de -2 a 9",
          marcas: "x 1, y 2",
          grelha: "sim",
          funcoes: "x^2; m·x",
          pontos: "M(1, m) azul grande",
          cortes: "O, P: f1 = f2",
          etiquetas: "«y = x²» (-2.6, 7.6) direita",
          retas: "y = 4 tracejado cinzento «y = 4» acima",
          varia: "m de 0.5 a 3, passo 0.5, começa em 2, escondida, arrasta M",
          mostra: "declive = m, casas 1; P = f1(m), casas 2",
          passos: "«A reta corta a parábola na origem.» mostra O; «E num segundo ponto, P.» mostra P; «Leva P à altura 4.» espera m = 2 «É isso: P = (2, 4).»",
        },
      },
    ],
  },
  // A histogram of marks, its pie and its bars: one value, declared in two
  // panels, moves all three; the bars are thin and their scale in percent.
  notas: {
    name: "notas",
    como: "Cada barra do histograma é uma classe de notas. Muda quantos alunos tiveram entre 10 e 14 e vê o histograma, o setor e a percentagem acompanharem.",
    paineis: [
      {
        kind: "histograma",
        campos: {
          titulo: "Notas de {20 + k, casas 0} alunos",
          eixos: "nota, alunos",
          classes: "0–10 4; 10–14 {k, casas 0}; 14–20 6",
          escala: "0 a 12 de 0 em 2",
          acesas: "10–14",
          varia: "k de 0 a 12, passo 1, começa em 10, «entre 10 e 14», casas 0",
        },
      },
      {
        kind: "circular",
        campos: {
          titulo: "As mesmas notas",
          setores: "negativa 4; 10 a 14 {k, casas 0}; 14 ou mais 6",
          cores: "vermelho, amarelo, verde",
        },
      },
      {
        kind: "barras",
        campos: {
          titulo: "Em percentagem",
          eixos: "classe, %",
          barras: "0–10 {4/(20 + k)}; 10–14 {k/(20 + k)}; 14–20 {6/(20 + k)}",
          escala: "0 a 0.6 de 0 em 0.2 %",
          finas: "sim",
          acesas: "10–14",
          varia: "k de 0 a 12, passo 1",
          mostra: "entre 10 e 14 = 100k/(20 + k) em %, casas 0",
        },
      },
    ],
  },
  // A right triangle on a grid: its legs labelled, its right angle marked, a
  // path along the legs and the hypotenuse with open and closed ends.
  catetos: {
    name: "catetos",
    como: "O triângulo ABC tem um ângulo reto em B. Muda os catetos e vê a hipotenusa: o caminho pelos catetos é sempre mais comprido.",
    paineis: [
      {
        kind: "desenho",
        campos: {
          titulo: "Catetos {a, casas 0} e {b, casas 0}",
          pontos: "A(0, 0), B(a, 0), C(a, b)",
          rede: "sim",
          tracos: "segmento AB azul «{a, casas 0}» abaixo; segmento BC azul «{b, casas 0}» direita; segmento AC vermelho «{√(a^2 + b^2), casas 2}» esquerda; angulo ABC reto",
          caminho: "A B C laranja tracejado",
          grupos: "A, C grande",
          varia: "a de 1 a 6, passo 1, começa em 4, «cateto AB», casas 0, arrasta B; b de 1 a 5, passo 1, começa em 3, «cateto BC», casas 0, arrasta C",
          mostra: "pelos catetos = a + b, casas 0; hipotenusa = √(a^2 + b^2)",
        },
      },
    ],
  },
};
