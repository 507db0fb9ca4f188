#!/usr/bin/env python3
"""Writes the HUD's and the shop's entity and model files from the tables below.

The HUD (content/Entities/HUD) is a dialog entity whose statics show the ship's numbers, with a
red rim that flashes on hits and an energy lamp. The shop (content/Entities/Shop) is the dialog
of the scene Vendor.xml. Textures come from `vltool genshop`; the buttons reuse the menus' state
images. Positions are 640 x 480 screen units, origin top left; a smaller z is nearer.
Run from anywhere after changing a table; the written files are committed."""

import os
from xml.sax.saxutils import quoteattr

from contentxml import ROOT, Writer, attrs, replace_block, sub

ENTITIES = os.path.join(ROOT, 'Entities')
write = Writer(ROOT)


def ai(cls, **params):
    return '            <AI%s/>\n' % attrs(dict(Name=cls, **params))


def at(x, y, z=0.3):
    return ai('CAIPosition', p3Position='%g,%g,%g' % (x, y, z))


def entity(name, comment, ais='', subs='', model=None, extra=None, physics=False, text=None):
    a = {'Name': name}
    a.update(extra or {})
    body = '    <sDefaultText Value=%s/>\n' % quoteattr(text) if text else ''
    if model:
        body += '    <Model FileName=%s/>\n' % quoteattr(model)
    if subs:
        body += '    <SubEntityList>\n%s    </SubEntityList>\n' % subs
    lists = ('        <PrefixAIList>\n%s        </PrefixAIList>\n' % ais) if ais else ''
    if physics:
        lists += '        <AIPhysics Name="CAINoPhysics"/>\n'
    body += '    <AIList>\n%s    </AIList>\n' % lists if lists else '    <AIList/>\n'
    return '<!-- %s -->\n<Entity%s>\n%s</Entity>\n' % (comment, attrs(a), body)


def label(name, text, font, colour, flags, ais, comment, subs=''):
    extra = {'bTextLabel': 'true', 'sFontName': font, 'dwTextColor': colour, 'sTextFlags': flags}
    return entity(name, comment, ais, subs, extra=extra, text=text)


def flat_model(name, texture, comment):
    write('Models/%s.xml' % name,
          '<!-- %s: %s on the menus\' flat square; blended, no depth, seen from both sides. -->\n'
          '<Model Name=%s>\n    <FileName Value="MenuQuad.x"/>\n    <sCustomTexture Value=%s/>\n'
          '    <bCachable Value="false"/>\n    <b2D Value="true"/>\n    <bUseAlpha Value="true"/>\n'
          '    <bZWriteEnable Value="false"/>\n    <bZBufferEnable Value="false"/>\n    <sCullMode Value="NONE"/>\n'
          '</Model>\n' % (comment, texture, quoteattr(name), quoteattr(texture)))


catalogue = []
texts = []

LEFT = 'D3DFONT_CENTERED_Y;D3DFONT_FILTERED'
RIGHT = 'D3DFONT_ALIGN_RIGHT;D3DFONT_CENTERED_Y;D3DFONT_FILTERED'
CENTRE = 'D3DFONT_CENTERED_X;D3DFONT_CENTERED_Y;D3DFONT_FILTERED'

# The HUD.
flat_model('HudDamage', 'HudDamage.tga', 'The red rim of a hit')
flat_model('HudStripTop', 'HudStripTop.tga', 'The strip behind the HUD\'s top row')
flat_model('HudStripBottom', 'HudStripBottom.tga', 'The strip behind the HUD\'s bottom row')
flat_model('HudLamp', 'HudLamp.tga', 'The HUD\'s energy lamp')
flat_model('HudHull', 'ShopBar.tga', 'The HUD\'s hull gauge')

hud = []


# A piece with a model is placed and sized by its sub-entity row (a position behaviour would drop
# the size); text pieces place themselves.
def hud_piece(name, text, scale=None, pos=None):
    write('Entities/HUD/%s.xml' % name, text)
    hud.append(sub('%s.xml' % name, pos=pos, scale=scale))


hud_piece('StripTop', entity('StripTop', 'The strip behind the top row.', model='HudStripTop.xml'),
          (640, 34, 34), (320, 17, 0.6))
hud_piece('StripBottom', entity('StripBottom', 'The strip behind the bottom row.', model='HudStripBottom.xml'),
          (640, 34, 34), (320, 463, 0.6))
# Captions (small, dim) and values (the HUD font, bright); IDs are the dialog's.
for name, text, x, y, flags in [('LivesCaption', 'Lives', 14, 17, LEFT), ('MoneyCaption', 'Credits', 236, 17, RIGHT),
                                ('ScoreCaption', 'Score', 470, 17, RIGHT), ('LaserCaption', 'Laser', 14, 463, LEFT),
                                ('EnergyCaption', 'Energy', 200, 463, RIGHT), ('HullCaption', 'Hull', 360, 463, RIGHT),
                                ('RocketsCaption', 'Rockets', 560, 463, RIGHT)]:
    hud_piece(name, label(name, text, 'Small', 'FF8FC8E8', flags, at(x, y), 'The caption "%s".' % text))
    texts.append(text)
for name, x, y, flags, colour in [('Lives', 60, 17, LEFT, 'FFBFF0FF'), ('Money', 244, 17, LEFT, 'FFFFE080'),
                                  ('Score', 626, 17, RIGHT, 'FFFFFFFF'), ('LaserLevel', 64, 463, LEFT, 'FF80FF90'),
                                  ('NumRockets', 626, 463, RIGHT, 'FFFFB070')]:
    hud_piece(name, label(name, '', 'HUD', colour, flags, at(x, y) + ai('CAIStatic', sID='HUD\\' + name, sOwnerID='HUD'),
                          'The static HUD\\%s.' % name))
hud_piece('EnergyLamp', entity('EnergyLamp', 'Lit as far as the battery is charged.',
                               ai('CAIHUDMonitorValueRange', sBrokerValue='Zevezodoz\\Weapons\\fEnergySummary',
                                                      fRangeMin='0', fRangeMax='100'),
                               model='HudLamp.xml'), (90, 12, 12), (255, 463, 0.5))
hud_piece('Hull', entity('Hull', 'The hull gauge: cut at the share of the full hull that is left.',
                         ai('CAIProgress', sID='HUD\\Hull', sOwnerID='HUD', sBrokerPath='Zevezodoz\\HitPoints\\fSummary'),
                         model='HudHull.xml'), (100, 12, 12), (420, 463, 0.5))
# The boss's health bar (Entities/HUD/BossBar.xml, with its script) is kept by hand.
hud.append(sub('BossBar.xml'))
hud_piece('LowHealth', label('LowHealth', 'Hull critical', 'Small', 'FFFF4030', CENTRE,
                             at(420, 440) + ai('CAIShowOnBool', sBrokerValue='Zevezodoz\\State\\bLowHealth', bValue='true')
                             + ai('CAIBlinkAlpha', sBrokerValue='Zevezodoz\\State\\bLowHealth', fSpeed='-765',
                                  fMinAlpha='40'),
                             'The warning "Hull critical": blinks above the hull gauge while the hull is below a fifth.'))
texts.append('Hull critical')
hud_piece('Damage', entity('Damage', 'The red rim: flashes on each hit, stays as the hull is worn and blinks when it is low.',
                           ai('CAIHUDMonitorHealthBlink', sBrokerValue='Zevezodoz\\HitPoints\\Cabin',
                                                  sBrokerMaxValue='Zevezodoz\\HitPoints\\Cabin_Max',
                                                  sOverallHealthBrokerValue='Zevezodoz\\HitPoints\\fSummary',
                                                  fThreshold='30', fSpeed='-12', fMinAlpha='70', fMaxAlpha='255'),
                           model='HudDamage.xml'), (640, 480, 480), (320, 240, 0.9))
write('Entities/HUD/HUD.xml', entity('HUD', 'The heads-up display of a running game: lives, money, score, laser level, '
                                     'rockets, energy, hull, the boss\'s health while one fights, the low-hull '
                                     'warning and the hit flash.',
                                     ai('CAIHUDDialog', sID='HUD')
                                     + ai('CAIShowOnBool', sBrokerValue='Game\\bVendorFinished', bValue='true'),
                                     ''.join(hud), physics=True))
catalogue.append(('HUD', 'HUD\\HUD.xml'))
texts.append('Cheating')

# The shop: its catalogue per difficulty, then its screen.
LASERS = [('Pulse Laser', 10, [300, 400, 700, 1100, 1600]), ('Spread Laser', 8, [800, 1200, 1700, 2300, 3000]),
          ('Rapid Laser', 5, [1500, 2000, 2700, 3500, 4400]), ('Beam Laser', 4, [2500, 3200, 4000, 5000, 6000]),
          ('Ion Cannon', 30, [4000, 5000, 6200, 7500, 9000])]
ROCKETS = [('Strait', 20, '60'), ('Smart', 40, '50'), ('Medusa', 60, '4 x 40'), ('Swarm', 80, '6 x 25'),
           ('Nuke', 250, '300')]
# Per difficulty: price factor, the ship's starting hull and battery (armour and battery level 1).
DIFFICULTIES = [('Easy', 0.75, 1500, 400), ('Normal', 1.0, 1000, 300), ('High', 1.5, 700, 250)]
ARMOR_STEPS = [(0, 1.0), (800, 1.4), (1600, 1.9), (2800, 2.5), (4200, 3.2), (6000, 4.0)]
BATTERY_STEPS = [(0, 1.0), (500, 1.5), (1100, 2.2), (2000, 3.0), (3200, 4.0), (4800, 5.3)]


def price(value, factor):
    return int(round(value * factor / 10.0)) * 10


def value(name, v):
    return '<%s Value=%s/>' % (name, quoteattr(str(v)))


def catalogue_section(name, factor, hull, energy):
    out = '                <%s>\n                    <Lasers>\n' % name
    for i, (laser, damage, costs) in enumerate(LASERS, 1):
        out += '                        <Laser%d Name=%s>\n' % (i, quoteattr(laser))
        for level, cost in enumerate(costs, 1):
            out += '                            <Level%d>%s%s</Level%d>\n' % (level, value('iCost', price(cost, factor)),
                                                                          value('iDamage', damage), level)
        out += '                        </Laser%d>\n' % i
    out += '                    </Lasers>\n                    <Rockets>\n'
    for i, (rocket, cost, damage) in enumerate(ROCKETS, 1):
        out += '                        <Rocket%d Name=%s>%s%s</Rocket%d>\n' % (
            i, quoteattr(rocket), value('iCost', price(cost, factor)), value('sDamage', damage), i)
    for section, amount_name, base, steps in [('Armor', 'iHitPoints', hull, ARMOR_STEPS),
                                              ('Battery', 'iEnergy', energy, BATTERY_STEPS)]:
        out += '                    </Rockets>\n' if section == 'Armor' else ''
        out += '                    <%s>\n' % section
        for level, (cost, scale) in enumerate(steps, 1):
            out += '                        <Level%d>%s%s</Level%d>\n' % (
                level, value('iCost', price(cost, factor)), value(amount_name, int(round(base * scale / 10.0)) * 10), level)
        out += '                    </%s>\n' % section
    return out + '                </%s>\n' % name


for icon in ['Armor', 'Battery', 'Bar'] + ['Laser%d' % i for i in range(1, 6)] + ['Rocket%d' % i for i in range(1, 6)]:
    flat_model('Shop' + icon, 'Shop%s.tga' % icon, 'A picture of the shop')

shop = []
focus_ids = []


def file_name(sid):
    return sid.replace('Shop\\', '').replace('\\', '').replace('+', 'Add').replace('-', 'Remove')


def shop_piece(name, text, scale=None, pos=None):
    write('Entities/Shop/%s.xml' % file_name(name), text)
    shop.append(sub('%s.xml' % file_name(name), pos=pos, scale=scale))


def shop_label(name, text, x, y, font='Small', colour='FF8FC8E8', flags=CENTRE):
    shop_piece(name, label(name, text, font, colour, flags, at(x, y), 'The caption "%s".' % text))
    texts.append(text)


def shop_static(sid, x, y, colour='FFFFFFFF', flags=CENTRE, font='Small'):
    name = sid.replace('Shop\\', '')
    shop_piece(name, label(name.replace('\\', ''), '', font, colour, flags, at(x, y) + ai('CAIStatic', sID=sid, sOwnerID='Shop'),
                           'The static %s.' % sid))


def shop_icon(sid, model, x, y, size=36):
    name = sid.replace('Shop\\', '').replace('\\', '')
    # The hover text is found through the control's entity, so the picture is in the mouse group.
    shop_piece(name, entity(name, 'The picture %s; its info text shows under the mouse.' % sid,
                            ai('CAIStatic', sID=sid, sOwnerID='Shop'), model=model,
                            extra={'sHitGroup': 'Mouse'}), (size, size, size), (x, y, 0.3))


def shop_button(sid, text, x, y, nav, w=100, h=28):
    name = file_name(sid)
    params = {'sID': sid, 'sOwnerID': 'Shop', 'sButtonClickSound': 'Button Click', 'iProcessInputDelay': 5}
    for key in ('Next', 'Previous', 'Up', 'Down', 'Left', 'Right'):
        if key in nav:
            params['s%sID' % key] = nav[key]
    children = ''.join(sub('..\\Menu\\Widgets\\Button%s.xml' % state, (0, 0, 0.05), (w, h, h))
                       for state in ('Normal', 'HighLighted', 'Pressed', 'Disabled'))
    shop_piece(name, label(name, text, 'Small', 'FFE8F4FF', CENTRE, at(x, y) + ai('CAIButton', **params),
                           'The button %s.' % sid, children))
    if text:
        texts.append(text)


def laser(i):
    return 'Shop\\Laser%d\\Buy' % i


def minus(i):
    return 'Shop\\Rocket%d-' % i


def plus(i):
    return 'Shop\\Rocket%d+' % i


# Tab order: each row's laser, then its rocket buttons, then armour, battery, repairs and the
# three closing buttons. The arrows move across rows and columns; the last rows wrap to the first.
ORDER = [b for i in range(1, 6) for b in (laser(i), minus(i), plus(i))] + [
    'Shop\\Armor\\Upgrade', 'Shop\\Battery\\Upgrade', 'Shop\\Armor\\Repair', 'Shop\\Armor\\RepairAll', 'Shop\\Buy',
    'Shop\\Reset', 'Shop\\Cancel']


def nav(sid, **moves):
    i = ORDER.index(sid)
    links = {'Next': ORDER[(i + 1) % len(ORDER)], 'Previous': ORDER[i - 1]}
    links.update(moves)
    return links


shop_piece('Panel', entity('Panel', 'The panel behind the shop.', model='MenuPanel.xml'), (624, 464, 464),
           (320, 240, 0.8))
shop_label('Title', 'Trader', 320, 28, font='MenuTitle', colour='FFBFE6FF')
shop_label('MoneyCaption', 'Credits', 530, 28, flags=RIGHT)
shop_static('Shop\\Money', 540, 28, colour='FFFFE080', flags=LEFT, font='HUD')
shop_label('LasersCaption', 'Lasers', 45, 66)
shop_label('LaserLevelCaption', 'Level', 95, 66)
shop_label('LaserCostCaption', 'Price', 150, 66)
shop_label('RocketsCaption', 'Rockets', 360, 66)
shop_label('RocketCostCaption', 'Price', 430, 66)
shop_label('RocketAmountCaption', 'Carried', 535, 66)
for i in range(1, 6):
    y = 96 + 42 * (i - 1)
    up, down = (i - 2) % 5 + 1, i % 5 + 1
    shop_icon('Shop\\Laser%d\\Icon' % i, 'ShopLaser%d.xml' % i, 45, y)
    shop_static('Shop\\Laser%dLevel' % i, 95, y, colour='FF80FF90')
    shop_static('Shop\\Laser%dCost' % i, 150, y, colour='FFFFE080')
    shop_button(laser(i), '', 255, y, nav(laser(i), Up=laser(up) if i > 1 else 'Shop\\Buy',
                                          Down=laser(down) if i < 5 else 'Shop\\Armor\\Upgrade',
                                          Right=minus(i), Left=plus(i)), w=100)
    shop_icon('Shop\\Rocket%d\\Icon' % i, 'ShopRocket%d.xml' % i, 360, y)
    shop_static('Shop\\Rocket%dCost' % i, 430, y, colour='FFFFE080')
    shop_button(minus(i), '-', 490, y, nav(minus(i), Up=minus(up) if i > 1 else 'Shop\\Cancel',
                                            Down=minus(down) if i < 5 else 'Shop\\Battery\\Upgrade',
                                            Left=laser(i), Right=plus(i)), w=34)
    shop_static('Shop\\Rocket%dAmount' % i, 535, y)
    shop_button(plus(i), '+', 580, y, nav(plus(i), Up=plus(up) if i > 1 else 'Shop\\Cancel',
                                           Down=plus(down) if i < 5 else 'Shop\\Battery\\Upgrade',
                                           Left=minus(i), Right=laser(i)), w=34)
# Prices are centred with room for five digits (the dearest goods at the hardest difficulty)
# before the buttons beside them.
y = 312
shop_icon('Shop\\Armor\\Icon', 'ShopArmor.xml', 45, y)
shop_static('Shop\\ArmorLevel', 105, y, colour='FF80FF90')
shop_static('Shop\\ArmorCost', 165, y, colour='FFFFE080')
shop_button('Shop\\Armor\\Upgrade', 'Upgrade', 255, y,
            nav('Shop\\Armor\\Upgrade', Up=laser(5), Down='Shop\\Armor\\Repair', Right='Shop\\Battery\\Upgrade',
                Left='Shop\\Battery\\Upgrade'), w=100)
shop_icon('Shop\\Battery\\Icon', 'ShopBattery.xml', 360, y)
shop_static('Shop\\BatteryLevel', 420, y, colour='FF80FF90')
shop_static('Shop\\BatteryCost', 480, y, colour='FFFFE080')
shop_button('Shop\\Battery\\Upgrade', 'Upgrade', 565, y,
            nav('Shop\\Battery\\Upgrade', Up=plus(5), Down='Shop\\Cancel', Left='Shop\\Armor\\Upgrade',
                Right='Shop\\Armor\\Upgrade'), w=90)
y = 354
shop_label('HullCaption', 'Hull', 40, y, flags=LEFT)
shop_piece('ArmorProgress', entity('ArmorProgress', 'The hull bar: cut at the share of the full hull that is left.',
                                   ai('CAIProgress', sID='Shop\\Armor\\Progress', sOwnerID='Shop'),
                                   model='ShopBar.xml', extra={'sHitGroup': 'Mouse'}), (150, 14, 14), (150, y, 0.3))
shop_button('Shop\\Armor\\Repair', 'Repair 10%', 290, y,
            nav('Shop\\Armor\\Repair', Up='Shop\\Armor\\Upgrade', Down='Shop\\Buy', Right='Shop\\Armor\\RepairAll',
                Left='Shop\\Armor\\RepairAll'), w=100)
shop_button('Shop\\Armor\\RepairAll', 'Repair all', 400, y,
            nav('Shop\\Armor\\RepairAll', Up='Shop\\Armor\\Upgrade', Down='Shop\\Reset', Left='Shop\\Armor\\Repair',
                Right='Shop\\Armor\\Repair'), w=100)
shop_static('Shop\\Info', 320, 394)
for sid, text, x, up, left, right in [('Shop\\Buy', 'Buy', 200, 'Shop\\Armor\\Repair', 'Shop\\Cancel', 'Shop\\Reset'),
                                      ('Shop\\Reset', 'Reset', 320, 'Shop\\Armor\\RepairAll', 'Shop\\Buy', 'Shop\\Cancel'),
                                      ('Shop\\Cancel', 'Cancel', 440, 'Shop\\Battery\\Upgrade', 'Shop\\Reset', 'Shop\\Buy')]:
    shop_button(sid, text, x, 440, nav(sid, Up=up, Left=left, Right=right, Down=laser(1)), w=110, h=30)

shop_ai = ('            <AI Name="CAIShopDialog" sID="Shop">\n'
           + ''.join(catalogue_section(*d) for d in DIFFICULTIES) + '            </AI>\n'
           + ai('CAIShowOnBool', sBrokerValue='Zevezodoz\\State\\bFlyingIntoVendor', bValue='false'))
write('Entities/Shop/Shop.xml', entity('Shop', 'The shop between episodes: lasers, rockets, armour, repairs and '
                                       'batteries for money, per difficulty. Hidden until the ship has landed.',
                                       shop_ai, ''.join(shop), physics=True, extra={'bVisible': 'false'}))
catalogue.append(('Shop', 'Shop\\Shop.xml'))
texts += ['buy', 'upgrade', 'Level %.2i', 'Not enough money.', 'Damage/Energy consumption of one shot = %s units',
          'Upgrade your current laser', 'Buy new more powerful laser', '%s missile. Damage = %s units',
          'Add one missile', 'Remove one missile', 'Armor. Strength of hull = %i units', 'Armor. Current state = %i units',
          'Repair 10%', 'Not necessary to repair', 'Repair all', 'Upgrade your armor', 'You have maximal armor level',
          'Battery. Capacity = %i units', 'Upgrade your battery', 'You have maximal battery level',
          'Buy all hand-picked goods and return to game', 'Reset all hand-picked goods to the original state',
          'Cancel all shopping and return to game']


# Keys the dialog uses whose shown text differs.
SHOWN = {'buy': 'Buy', 'upgrade': 'Upgrade', '%s missile. Damage = %s units': '%s rocket. Damage = %s units',
         'Add one missile': 'Add one rocket', 'Remove one missile': 'Remove one rocket'}


replace_block(os.path.join(ROOT, 'AllEntities.xml'), '    <!-- HUD and shop: written by tools/content/hud_shop.py. -->\n',
              '    <!-- End of the HUD and shop. -->\n',
              ''.join('    <Entity Name="%s" FileName="%s"/>\n' % row for row in catalogue), '</AllEntities>')
with open(os.path.join(ROOT, 'Localisation.xml')) as f:
    localisation = f.read()
marker = '    <!-- HUD and shop: written by tools/content/hud_shop.py. -->\n'
if marker in localisation:
    localisation = localisation[:localisation.index(marker)]
texts = [t for t in texts if 'String=%s' % quoteattr(t) not in localisation]
replace_block(os.path.join(ROOT, 'Localisation.xml'), '    <!-- HUD and shop: written by tools/content/hud_shop.py. -->\n',
              '    <!-- End of the HUD and shop. -->\n',
              ''.join('    <Translator String=%s LocalString=%s/>\n' % (quoteattr(t), quoteattr(SHOWN.get(t, t)))
                      for t in dict.fromkeys(texts)), '</Localisation>')
print('%d files written' % len(write.written))
