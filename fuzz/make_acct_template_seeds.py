#!/usr/bin/env python3
# Seeds of the template code fuzz target (AcctTemplateFuzz.cpp): codes the
# template tests' python model writes (skills of every width, equipment),
# older codes without a version, cut and padded codes, and a wide one.
# Writes fuzz/corpus/AcctTemplate/<name>.
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'Client', 'Acct'))
import acct_template_model as m  # noqa: E402

out = os.path.join(here, 'corpus', 'AcctTemplate')
os.makedirs(out, exist_ok=True)
rng = random.Random(7)


def put(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


for i in range(6):
    # An odd first character installs the skill rules of the test builds.
    code = m.to_text(m.write_skills(m.random_skills(rng)))
    put('skills_%d' % i, code.encode())
for i in range(4):
    put('equipment_%d' % i, m.to_text(m.write_equipment(m.random_equipment(rng))).encode())
short = m.to_text(m.write_skills({'primary': 1, 'secondary': 0, 'count': 0, 'attribs': [], 'skills': [0] * 8}))
put('shortest', short.encode())
put('cut_15', short[:15].encode())
put('cut_14', short[:14].encode())
put('trailing', (short + '  ==').encode())
put('old_skills', m.mutate(random.Random(3), short).encode())
put('wide', short.encode('utf-16-le'))
put('empty', b'')
