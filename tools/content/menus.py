#!/usr/bin/env python3
"""Writes the menus' entity files (content/Entities/Menu) from the tables below.

Every menu screen is a dialog entity whose children are its widgets; each widget is a small
entity file with its behaviour and the shared state images of content/Entities/Menu/Widgets.
Positions are 640 x 480 screen units, origin top left; a smaller z is nearer (drawn later).
Run from the repository root after changing a table; the written files are committed."""

import os
from xml.sax.saxutils import quoteattr

from contentxml import ROOT, Writer, attrs, replace_block, sub

MENU = os.path.join(ROOT, 'Entities', 'Menu')
CLICK = 'Button Click'

write = Writer(MENU)


def quad_scale(w, h):
    # The square lies in x-z: z is its height on the screen and y its box's height.
    return (w, h, h)


def leaf(name, model, hit=False, visible=True, comment=''):
    a = {'Name': name}
    if hit:
        a['sHitGroup'] = 'Mouse'
    if not visible:
        a['bVisible'] = 'false'
    return ('<!-- %s -->\n<Entity%s>\n    <Model FileName=%s/>\n    <AIList/>\n</Entity>\n'
            % (comment or name, attrs(a), quoteattr(model)))


def label_entity(name, text, font='Menu', colour='FFE8F4FF', flags='D3DFONT_CENTERED_X;D3DFONT_CENTERED_Y;D3DFONT_FILTERED',
                 children='', ai='', comment=''):
    lines = ''.join('    <sDefaultText Value=%s/>\n' % quoteattr(t) for t in (text if isinstance(text, list) else [text] if text else []))
    subs = '    <SubEntityList>\n%s    </SubEntityList>\n' % children if children else ''
    prefix = '        <PrefixAIList>\n%s        </PrefixAIList>\n' % ai if ai else ''
    return ('<!-- %s -->\n<Entity Name=%s bTextLabel="true" sFontName=%s dwTextColor=%s sTextFlags=%s>\n%s%s'
            '    <AIList>\n%s    </AIList>\n</Entity>\n'
            % (comment or name, quoteattr(name), quoteattr(font), quoteattr(colour), quoteattr(flags), lines, subs, prefix))


def ai_node(cls, params, messages=(), message_tag='sMessage', extra=''):
    body = ''.join('                <%s Value=%s/>\n' % (message_tag, quoteattr(m)) for m in messages) + extra
    a = {'Name': cls}
    a.update(params)
    if body:
        return '            <AI%s>\n%s            </AI>\n' % (attrs(a), body)
    return '            <AI%s/>\n' % attrs(a)


# Shared state images and fields.
WIDGETS = {
    'ButtonNormal.xml': leaf('Normal', 'MenuButtonNormal.xml', hit=True, comment='A button at rest.'),
    'ButtonHighLighted.xml': leaf('HighLighted', 'MenuButtonHighLighted.xml', hit=True, visible=False,
                                  comment='A button under the pointer or holding the focus.'),
    'ButtonPressed.xml': leaf('Pressed', 'MenuButtonPressed.xml', hit=True, visible=False, comment='A button held down.'),
    'ButtonDisabled.xml': leaf('Disabled', 'MenuButtonDisabled.xml', hit=True, visible=False,
                               comment='A button that cannot be used now.'),
    'CheckOn.xml': leaf('Checked', 'MenuCheckOn.xml', hit=True, visible=False, comment='A ticked check box.'),
    'CheckOff.xml': leaf('Unchecked', 'MenuCheckOff.xml', hit=True, comment='An empty check box.'),
    'CheckDisabled.xml': leaf('Disabled', 'MenuButtonDisabled.xml', hit=True, visible=False,
                              comment='A check box that cannot be used now.'),
    'CheckFocus.xml': leaf('Focus', 'MenuGlow.xml', comment='The glow behind a focused check box.'),
    'Field.xml': leaf('Field', 'MenuField.xml', comment='The sunken field of an edit box.'),
    'PickerNormal.xml': leaf('Normal', 'MenuField.xml', hit=True, comment='A key picker waiting for a click.'),
    'PickerActive.xml': leaf('Active', 'MenuFieldActive.xml', visible=False, comment='A key picker waiting for a key.'),
    'PickerFocus.xml': leaf('Focus', 'MenuButtonHighLighted.xml', visible=False, comment='A focused key picker.'),
    'Track.xml': leaf('Track', 'MenuTrack.xml', hit=True, comment='The track a slider thumb runs along.'),
    'SliderFocus.xml': leaf('Focus', 'MenuButtonHighLighted.xml', visible=False, comment='A focused slider.'),
    'ListCursor.xml': leaf('Cursor', 'MenuCursor.xml', comment='The selected row of a list.'),
    'Panel.xml': leaf('Panel', 'MenuPanel.xml', comment='The panel behind a dialog.'),
}
WIDGETS['Thumb.xml'] = ('<!-- The thumb of a slider; the slider places it, its physics keeps the place. -->\n'
                        '<Entity Name="Thumb">\n    <Model FileName="MenuThumb.xml"/>\n    <AIList>\n'
                        '        <AIPhysics Name="CAINoPhysics"/>\n    </AIList>\n</Entity>\n')
WIDGETS['ListText.xml'] = label_entity('Cell', '', font='Menu', colour='FFD8ECFF', flags='D3DFONT_FILTERED',
                                       comment='One cell of a list row.')
WIDGETS['ListTextSmall.xml'] = label_entity('Cell', '', font='Small', colour='FFD8ECFF', flags='D3DFONT_FILTERED',
                                            comment='One cell of a list row with many columns.')
WIDGETS['EditText.xml'] = label_entity('Text', '', font='Menu', colour='FFFFF0C0', flags='D3DFONT_CENTERED_Y;D3DFONT_FILTERED',
                                       comment='The text of an edit box.')
WIDGETS['PickerText.xml'] = label_entity('Text', '', font='Menu', colour='FFFFF0C0',
                                         comment='The name of the key a picker holds.')


class Dialog:
    # A dialog loads hidden: the frontend shows the one it switches to, so no screen of a scene
    # lies over another for the frames before the menus start.
    def __init__(self, folder, cls, sid, escape=None, params=None, messages=(), message_tag='sMessage', visible=False,
                 panel=(320, 250, 420, 330), depth=1.0):
        self.folder, self.cls, self.sid = folder, cls, sid
        # A smaller depth puts the whole dialog nearer, over dialogs that may be up beneath it.
        self.depth = depth
        self.params = {'sID': sid}
        if escape:
            self.params['sSwitchToByEscape'] = escape
        self.params.update(params or {})
        self.messages, self.message_tag = messages, message_tag
        self.children = []
        self.visible = visible
        if panel:
            x, y, w, h = panel
            self.children.append(sub('..\\Widgets\\Panel.xml', (x, y, 0.8 * depth), quad_scale(w, h)))

    def widget(self, name, text):
        write('%s/%s.xml' % (self.folder, name), text)
        self.children.append(sub('%s.xml' % name))

    def label(self, name, text, x, y, font='Menu', colour='FFB8D8F0', flags='D3DFONT_CENTERED_X;D3DFONT_CENTERED_Y;D3DFONT_FILTERED'):
        self.widget(name, label_entity(name, text, font=font, colour=colour, flags=flags,
                                       ai=ai_node('CAIPosition', {'p3Position': '%g,%g,%g' % (x, y, 0.3 * self.depth)})))

    def static(self, name, sid, text, x, y, colour='FFFFFFFF'):
        self.widget(name, label_entity(name, text, colour=colour, ai=ai_node('CAIPosition', {'p3Position': '%g,%g,%g' % (x, y, 0.3 * self.depth)})
                                       + ai_node('CAIStatic', {'sID': sid, 'sOwnerID': self.sid})))

    def button(self, name, text, x, y, nav, messages=(), w=220, h=34, params=None):
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid, 'sButtonClickSound': CLICK,
             'iProcessInputDelay': 5}
        for key, target in nav.items():
            p['s%sID' % key] = '%s\\%s' % (self.sid, target) if '\\' not in target else target
        p.update(params or {})
        children = ''.join(sub('..\\Widgets\\Button%s.xml' % s, (0, 0, 0.05), quad_scale(w, h))
                           for s in ('Normal', 'HighLighted', 'Pressed', 'Disabled'))
        self.widget(name, label_entity(name, text, children=children,
                                       ai=ai_node('CAIPosition', {'p3Position': '%g,%g,%g' % (x, y, 0.3 * self.depth)})
                                       + ai_node('CAIButton', p, messages),
                                       comment='The button %s of the dialog %s.' % (p['sID'], self.sid)))

    def checkbox(self, name, x, y, nav):
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid}
        for key, target in nav.items():
            p['s%sID' % key] = '%s\\%s' % (self.sid, target)
        children = (sub('..\\Widgets\\CheckOn.xml', (0, 0, 0.05), quad_scale(28, 28))
                    + sub('..\\Widgets\\CheckOff.xml', (0, 0, 0.05), quad_scale(28, 28))
                    + sub('..\\Widgets\\CheckDisabled.xml', (0, 0, 0.05), quad_scale(28, 28)))
        self.widget(name, '<!-- The check box %s. -->\n<Entity Name=%s>\n    <SubEntityList>\n%s    </SubEntityList>\n'
                    '    <AIList>\n        <PrefixAIList>\n%s%s        </PrefixAIList>\n    </AIList>\n</Entity>\n'
                    % (p['sID'], quoteattr(name), children, ai_node('CAIPosition', {'p3Position': '%g,%g,0.3' % (x, y)}),
                       ai_node('CAICheckBox', p)))

    def slider(self, name, x, y, nav, lo=0, hi=100, w=200):
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid, 'fRangeMin': lo, 'fRangeMax': hi}
        for key, target in nav.items():
            p['s%sID' % key] = '%s\\%s' % (self.sid, target)
        children = (sub('..\\Widgets\\SliderFocus.xml', (0, 0, 0.07), quad_scale(w + 16, 30))
                    + sub('..\\Widgets\\Track.xml', (0, 0, 0.05), quad_scale(w, 14))
                    + sub('..\\Widgets\\Thumb.xml', (0, 0, 0.02), quad_scale(14, 26)))
        self.widget(name, '<!-- The slider %s. -->\n<Entity Name=%s>\n    <SubEntityList>\n%s    </SubEntityList>\n'
                    '    <AIList>\n        <PrefixAIList>\n%s%s        </PrefixAIList>\n    </AIList>\n</Entity>\n'
                    % (p['sID'], quoteattr(name), children, ai_node('CAIPosition', {'p3Position': '%g,%g,0.3' % (x, y)}),
                       ai_node('CAISlider', p)))

    def editbox(self, name, x, y, broker, w=260):
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid, 'sBrokerPath': broker, 'iMaxCharacters': 12}
        children = (sub('..\\Widgets\\Field.xml', (0, 0, 0.05), quad_scale(w, 34))
                    + sub('..\\Widgets\\EditText.xml', (-w / 2 + 10, 0, 0)))
        self.widget(name, '<!-- The edit box %s. -->\n<Entity Name=%s>\n    <SubEntityList>\n%s    </SubEntityList>\n'
                    '    <AIList>\n        <PrefixAIList>\n%s%s        </PrefixAIList>\n    </AIList>\n</Entity>\n'
                    % (p['sID'], quoteattr(name), children, ai_node('CAIPosition', {'p3Position': '%g,%g,0.3' % (x, y)}),
                       ai_node('CAIEditBox', p)))

    def listbox(self, name, x, y, w, rows, columns, row_height=26, text='..\\Widgets\\ListText.xml'):
        # The rows' rectangle in the list's own units; the cursor is centred on the selected row.
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid,
             'p3LeftUpCorner': '0,0,0.05', 'p3RightDownCorner': '%g,%g,0.05' % (w, rows * row_height),
             'fTextHeight': row_height, 'sTextTemplateXml': text}
        cols = ''.join('                    <Column p3Offset="%g,%g,0"/>\n' % (cx, row_height / 2) for cx in columns)
        extra = '                <Columns>\n%s                </Columns>\n' % cols
        children = sub('..\\Widgets\\ListCursor.xml', (w / 2, row_height / 2, 0.05), quad_scale(w, row_height))
        self.widget(name, '<!-- The list %s. -->\n<Entity Name=%s>\n    <SubEntityList>\n%s    </SubEntityList>\n'
                    '    <AIList>\n        <PrefixAIList>\n%s%s        </PrefixAIList>\n    </AIList>\n</Entity>\n'
                    % (p['sID'], quoteattr(name), children, ai_node('CAIPosition', {'p3Position': '%g,%g,0.3' % (x, y)}),
                       ai_node('CAIListBox', p, extra=extra)))

    def picker(self, name, caption, x, y, device, action, nav, w=150):
        p = {'sID': '%s\\%s' % (self.sid, name), 'sOwnerID': self.sid, 'sDeviceName': device,
             'sSemanticsSectionName': action}
        for key, target in nav.items():
            p['s%sID' % key] = '%s\\%s' % (self.sid, target)
        children = (sub('..\\Widgets\\PickerFocus.xml', (0, 0, 0.07), quad_scale(w + 10, 34))
                    + sub('..\\Widgets\\PickerNormal.xml', (0, 0, 0.05), quad_scale(w, 28))
                    + sub('..\\Widgets\\PickerActive.xml', (0, 0, 0.05), quad_scale(w, 28))
                    + sub('..\\Widgets\\PickerText.xml'))
        self.label(name + 'Caption', caption, x - w / 2 - 12, y, flags='D3DFONT_ALIGN_RIGHT;D3DFONT_CENTERED_Y;D3DFONT_FILTERED')
        self.widget(name, '<!-- The key picker %s. -->\n<Entity Name=%s>\n    <SubEntityList>\n%s    </SubEntityList>\n'
                    '    <AIList>\n        <PrefixAIList>\n%s%s        </PrefixAIList>\n    </AIList>\n</Entity>\n'
                    % (p['sID'], quoteattr(name), children, ai_node('CAIPosition', {'p3Position': '%g,%g,0.3' % (x, y)}),
                       ai_node('CAIInputActionPicker', p)))

    def finish(self, entity_name, comment):
        a = {'Name': entity_name}
        if not self.visible:
            a['bVisible'] = 'false'
        write('%s/%s.xml' % (self.folder, self.folder),
              '<!-- %s -->\n<Entity%s>\n    <SubEntityList>\n%s    </SubEntityList>\n    <AIList>\n'
              '        <PrefixAIList>\n%s        </PrefixAIList>\n        <AIPhysics Name="CAINoPhysics"/>\n'
              '    </AIList>\n</Entity>\n'
              % (comment, attrs(a), ''.join(self.children),
                 ai_node(self.cls, self.params, self.messages, self.message_tag)))
        return entity_name, 'Menu\\%s\\%s.xml' % (self.folder, self.folder)


NEW_GAME = ['FrontendStop', 'ResetScene', 'LoadScene(Game.xml)', 'LoadScene(WorldInvariants.xml)', 'LoadLevel(1,1)',
            'MusicStart(action_world1.ogg,CrossFade)']
catalogue = []

# Main menu.
d = Dialog('Main', 'CAIMainDialog', 'Main', panel=(320, 280, 300, 320))
d.label('Title', 'Void Lancer', 320, 70, font='MenuTitle', colour='FFBFE6FF')
items = [('NewGame', 'New Game', 'FrontendSwitchDialog(NewGame)'), ('LoadGame', 'Load Game', 'FrontendSwitchDialog(LoadGame)'),
         ('Options', 'Options', 'FrontendSwitchDialog(Options)'), ('HighScores', 'High Scores', 'FrontendSwitchDialog(HighScores)'),
         ('Replays', 'Replays', 'FrontendSwitchDialog(Replays)'), ('Exit', 'Exit', 'ExitApplication')]
for i, (name, text, message) in enumerate(items):
    up, down = items[i - 1][0], items[(i + 1) % len(items)][0]
    d.button(name, text, 320, 165 + 46 * i, {'Up': up, 'Down': down, 'Previous': up, 'Next': down}, [message])
catalogue.append(d.finish('Menu Main', 'The main menu.'))

# New game: the player's name and the difficulty.
d = Dialog('NewGame', 'CAINewGameDialog', 'NewGame', escape='Main', messages=NEW_GAME, message_tag='sOkMessage')
d.label('Title', 'New Game', 320, 120, font='MenuTitle', colour='FFBFE6FF')
d.label('NameCaption', 'Your name', 320, 170)
d.editbox('Name', 320, 205, 'Profile\\sPlayerName')
d.label('DifficultyCaption', 'Difficulty', 320, 250)
d.button('Difficulty', '', 320, 285, {'Down': 'Ok', 'Next': 'Ok', 'Previous': 'Back', 'Up': 'Back'})
d.button('Ok', 'Ok', 250, 350, {'Up': 'Difficulty', 'Right': 'Back', 'Next': 'Back', 'Previous': 'Difficulty'}, w=120)
d.button('Back', 'Back', 390, 350, {'Up': 'Difficulty', 'Left': 'Ok', 'Next': 'Difficulty', 'Previous': 'Ok', 'Down': 'Difficulty'},
         ['FrontendSwitchDialog(Main)'], w=120)
catalogue.append(d.finish('Menu New Game', 'A new game: the player types a name and picks a difficulty.'))

# Replacing a saved game of the same name.
d = Dialog('ReplaceProfile', 'CAIDialog', 'ReplaceProfile', escape='NewGame', panel=(320, 250, 420, 200))
d.label('Question', ['A game is saved under this name.', 'Start again and replace it?'], 320, 220)
d.button('Yes', 'Yes', 250, 300, {'Right': 'No', 'Next': 'No', 'Previous': 'No'}, NEW_GAME, w=120)
d.button('No', 'No', 390, 300, {'Left': 'Yes', 'Next': 'Yes', 'Previous': 'Yes'}, ['FrontendSwitchDialog(NewGame)'], w=120)
catalogue.append(d.finish('Menu Replace Profile', 'Asks before a new game replaces a saved game of the same name.'))

# Load game: the saved games, newest first.
d = Dialog('LoadGame', 'CAILoadGameDialog', 'LoadGame', escape='Main', panel=(320, 250, 560, 360))
d.label('Title', 'Load Game', 320, 100, font='MenuTitle', colour='FFBFE6FF')
# Name, progress ("World 5 Episode 10") and save time ("14:43  13/12/26"), each clear of the next.
d.listbox('ListBox', 60, 135, 520, 8, [8, 170, 375])
d.button('Load', 'Load', 250, 395, {'Right': 'Back', 'Next': 'Back', 'Previous': 'Back'}, w=120)
d.button('Back', 'Back', 390, 395, {'Left': 'Load', 'Next': 'Load', 'Previous': 'Load'}, ['FrontendSwitchDialog(Main)'], w=120)
catalogue.append(d.finish('Menu Load Game', 'Loading a saved game.'))

# High scores.
d = Dialog('HighScores', 'CAIHighScoresDialog', 'HighScores', escape='Main', panel=(320, 250, 560, 380))
d.label('Title', 'High Scores', 320, 80, font='MenuTitle', colour='FFBFE6FF')
columns = [10, 60, 260, 400]
# Each column's heading starts where its cells start.
for name, text, cx in zip(['PlaceHeading', 'NameHeading', 'DifficultyHeading', 'ScoreHeading'],
                          ['Place', 'Name', 'Difficulty', 'Score'], columns):
    d.label(name, text, 60 + cx, 114, font='Small', colour='FF8FC8E8', flags='D3DFONT_CENTERED_Y;D3DFONT_FILTERED')
d.listbox('ListBox', 60, 126, 520, 10, columns)
d.button('Back', 'Back', 320, 405, {}, ['FrontendSwitchDialog(Main)'], w=140)
catalogue.append(d.finish('Menu High Scores', 'The high-score table.'))

# Replays: the kept runs, newest first; Watch plays the chosen one at the speed shown.
d = Dialog('Replays', 'CAIReplaysDialog', 'Replays', escape='Main', panel=(320, 250, 600, 400))
d.label('Title', 'Replays', 320, 80, font='MenuTitle', colour='FFBFE6FF')
columns = [8, 100, 190, 345, 415]
for name, text, cx in zip(['PlayerHeading', 'DifficultyHeading', 'ReachedHeading', 'ScoreHeading', 'DateHeading'],
                          ['Player', 'Difficulty', 'Reached', 'Score', 'Date'], columns):
    d.label(name, text, 30 + cx, 114, font='Small', colour='FF8FC8E8', flags='D3DFONT_CENTERED_Y;D3DFONT_FILTERED')
d.listbox('ListBox', 30, 126, 580, 8, columns, text='..\\Widgets\\ListTextSmall.xml')
d.static('Message', 'Replays\\Message', '', 320, 350, colour='FFFFF0C0')
row = [('Watch', 'Watch'), ('Speed', ''), ('Delete', 'Delete'), ('Back', 'Back')]
for i, (name, text) in enumerate(row):
    left, right = row[i - 1][0], row[(i + 1) % len(row)][0]
    d.button(name, text, 140 + 120 * i, 400, {'Left': left, 'Right': right, 'Previous': left, 'Next': right},
             ['FrontendSwitchDialog(Main)'] if name == 'Back' else [], w=110)
catalogue.append(d.finish('Menu Replays', 'The kept runs: watch one, delete one.'))

# Options.
d = Dialog('Options', 'CAIOptionsDialog', 'Options', panel=(320, 250, 560, 420))
d.label('Title', 'Options', 320, 65, font='MenuTitle', colour='FFBFE6FF')
left, right = 210, 430
rows = [('MusicVolume', 'Music volume'), ('SoundVolume', 'Sound volume'), ('ActivateJoystick', 'Joystick'),
        ('RenderShadows', 'Shadows'), ('Resolution', 'Resolution'), ('Frequency', 'Refresh rate'), ('FullScreen', 'Full screen')]
order = [r[0] for r in rows] + ['Keyboard', 'Apply']
def nav_of(name, extra=None):
    i = order.index(name)
    n = {'Up': order[i - 1], 'Down': order[(i + 1) % len(order)], 'Previous': order[i - 1], 'Next': order[(i + 1) % len(order)]}
    n.update(extra or {})
    return n
for i, (name, caption) in enumerate(rows):
    y = 110 + 36 * i
    d.label(name + 'Caption', caption, left, y)
    if name.endswith('Volume'):
        d.slider(name, right, y, nav_of(name))
    elif name in ('ActivateJoystick', 'RenderShadows'):
        d.checkbox(name, right, y, nav_of(name))
    else:
        d.button(name, '', right, y, nav_of(name), w=200, h=30)
d.button('Keyboard', 'Keyboard', 180, 375, nav_of('Keyboard', {'Right': 'Mouse', 'Next': 'Mouse', 'Down': 'Apply'}),
         ['FrontendSwitchDialog(ConfigKeyboard)'], w=130, h=30)
d.button('Mouse', 'Mouse', 320, 375, {'Left': 'Keyboard', 'Right': 'Joystick', 'Up': 'FullScreen', 'Down': 'Apply',
                                      'Previous': 'Keyboard', 'Next': 'Joystick'},
         ['FrontendSwitchDialog(ConfigMouse)'], w=130, h=30)
d.button('Joystick', 'Joystick', 460, 375, {'Left': 'Mouse', 'Up': 'FullScreen', 'Down': 'Back', 'Previous': 'Mouse',
                                            'Next': 'Apply'},
         ['FrontendSwitchDialog(ConfigJoystick)'], w=130, h=30)
d.button('Apply', 'Apply', 250, 425, {'Up': 'Keyboard', 'Right': 'Back', 'Next': 'Back', 'Previous': 'Joystick',
                                      'Down': 'MusicVolume'}, w=120, h=30)
d.button('Back', 'Back', 390, 425, {'Up': 'Joystick', 'Left': 'Apply', 'Next': 'MusicVolume', 'Previous': 'Apply',
                                    'Down': 'MusicVolume'}, w=120, h=30)
catalogue.append(d.finish('Menu Options', 'Volumes, joystick, shadows and the display; the control screens.'))

# Control configuration.
def config(folder, cls, sid, device, actions, entity, comment):
    d = Dialog(folder, cls, sid, panel=(320, 250, 500, 420))
    d.label('Title', device, 320, 65, font='MenuTitle', colour='FFBFE6FF')
    names = [a[0] for a in actions] + ['Sensivity', 'Ok']
    for i, (name, caption, action) in enumerate(actions):
        nav = {'Up': names[i - 1], 'Down': names[i + 1], 'Previous': names[i - 1], 'Next': names[i + 1]}
        d.picker(name, caption, 380, 110 + 32 * i, device, action, nav)
    y = 110 + 32 * len(actions) + 10
    d.label('SensivityCaption', 'Sensitivity', 220, y)
    d.slider('Sensivity', 400, y, {'Up': names[len(actions) - 1], 'Down': 'Ok', 'Previous': names[len(actions) - 1],
                                   'Next': 'Ok'}, lo=0.2, hi=3.0, w=180)
    d.button('Ok', 'Ok', 200, 425, {'Up': 'Sensivity', 'Right': 'Reset', 'Next': 'Reset', 'Previous': 'Sensivity',
                                    'Down': names[0]}, w=110, h=30)
    d.button('Reset', 'Reset', 320, 425, {'Up': 'Sensivity', 'Left': 'Ok', 'Right': 'Back', 'Next': 'Back', 'Previous': 'Ok'},
             w=110, h=30)
    d.button('Back', 'Back', 440, 425, {'Up': 'Sensivity', 'Left': 'Reset', 'Next': names[0], 'Previous': 'Reset'},
             w=110, h=30)
    catalogue.append(d.finish(entity, comment))

config('ConfigKeyboard', 'CAIConfigureKeyboardDialog', 'ConfigKeyboard', 'Keyboard',
       [('Left', 'Left', 'dwLeft'), ('Right', 'Right', 'dwRight'), ('Up', 'Up', 'dwUp'), ('Down', 'Down', 'dwDown'),
        ('Shoot', 'Fire laser', 'dwShoot'), ('ShootRocket', 'Fire rocket', 'dwShootRocket'),
        ('ChangeLaser', 'Change laser', 'dwChangeLaser'), ('ChangeRocket', 'Change rocket', 'dwChangeRocket')],
       'Menu Config Keyboard', 'The keys of the keyboard.')
config('ConfigMouse', 'CAIConfigureMouseDialog', 'ConfigMouse', 'Mouse',
       [('Shoot', 'Fire laser', 'dwShoot'), ('ShootRocket', 'Fire rocket', 'dwShootRocket')],
       'Menu Config Mouse', 'The buttons of the mouse.')
config('ConfigJoystick', 'CAIConfigureJoystickDialog', 'ConfigJoystick', 'Joystick',
       [('Shoot', 'Fire laser', 'dwShoot'), ('ShootRocket', 'Fire rocket', 'dwShootRocket'),
        ('ChangeRocket', 'Change rocket', 'dwChangeRocket')],
       'Menu Config Joystick', 'The buttons of the joystick.')

# In-game dialogs: the quit prompt (hidden until Escape) with the way to the help, the help, the
# game-over prompt.
d = Dialog('Exit', 'CAIExitDialog', 'Exit', panel=(320, 240, 420, 180))
d.label('Question', 'Leave the game?', 320, 205)
d.button('Yes', 'Yes', 200, 275, {'Right': 'No', 'Next': 'No', 'Previous': 'Help', 'Left': 'Help'},
         ['FrontendStop', 'StopGame', 'ResetScene', 'LoadScene(StartUp.xml)'], w=110)
d.button('No', 'No', 320, 275, {'Left': 'Yes', 'Right': 'Help', 'Next': 'Help', 'Previous': 'Yes'}, w=110)
# Help answers No for the prompt (which closes it and gives the game back), then shows the help
# over the paused game; the key that closes the help then meets no prompt button.
d.button('Help', 'Help', 440, 275, {'Left': 'No', 'Right': 'Yes', 'Next': 'Yes', 'Previous': 'No'},
         ['ButtonPressed(Exit\\No)', 'LoadScene(Help.xml)'], w=110)
catalogue.append(d.finish('Menu Exit', 'The quit prompt of a running game, opened and closed by Escape.'))

# Shown as it is loaded, over the paused game.
d = Dialog('Help', 'CAIHelpInGameDialog', 'Help', visible=True, panel=(320, 240, 500, 360), depth=0.25)
d.label('Title', 'Help', 320, 95, font='MenuTitle', colour='FFBFE6FF')
# The player's own keys and buttons go into the "%s" of the text, in the order of sBindings.
d.widget('Text', label_entity('Text', ['Steer with %s, %s, %s and %s, or the mouse.',
                                       'Laser: %s, or mouse %s.',
                                       'Rocket: %s, or mouse %s.',
                                       'Change laser: %s. Change rocket: %s or the wheel.',
                                       'Pause: Pause. Leave the game: Escape.',
                                       'Shoot what comes, pick up what they drop,',
                                       'spend it at the trader between episodes.',
                                       'Keys and buttons are set under Options.'], font='Small', colour='FFD8ECFF',
                              ai=ai_node('CAIPosition', {'p3Position': '320,230,%g' % (0.3 * d.depth)})
                              + ai_node('CAIKeyBindingsText', {'sBindings': ';'.join(
                                  ['Keyboard\\' + a for a in ('dwLeft', 'dwRight', 'dwUp', 'dwDown', 'dwShoot')]
                                  + ['Mouse\\dwShoot', 'Keyboard\\dwShootRocket', 'Mouse\\dwShootRocket',
                                     'Keyboard\\dwChangeLaser', 'Keyboard\\dwChangeRocket'])})))
d.label('Close', 'Press any key to go on.', 320, 385, colour='FFFFF0C0')
catalogue.append(d.finish('Menu Help', 'The help over a paused game, opened from the quit prompt.'))

d = Dialog('GameOver', 'CAIGameOverDialog', 'GameOver', panel=(320, 240, 420, 200))
d.label('Title', 'Game Over', 320, 190, font='MenuTitle', colour='FFFFC0A0')
d.label('Question', 'Play the episode again?', 320, 235)
d.button('Yes', 'Yes', 250, 290, {'Right': 'No', 'Next': 'No', 'Previous': 'No'}, w=120)
d.button('No', 'No', 390, 290, {'Left': 'Yes', 'Next': 'Yes', 'Previous': 'Yes'}, w=120)
catalogue.append(d.finish('Menu Game Over', 'Game over: play the episode again or go to the high scores.'))

# Scene pieces: the backdrop, the starter and the intro.
write('Backdrop.xml', '<!-- The starfield behind the menus. -->\n<Entity Name="Backdrop">\n    <SubEntityList>\n'
      + sub('Widgets\\BackdropImage.xml', (320, 240, 0.95), quad_scale(640, 480))
      + sub('Widgets\\BackdropGlow.xml', (320, 150, 0.9), quad_scale(520, 260))
      + '    </SubEntityList>\n    <AIList>\n        <AIPhysics Name="CAINoPhysics"/>\n    </AIList>\n</Entity>\n')
write('Widgets/BackdropImage.xml', leaf('Image', 'MenuBackdrop.xml', comment='The starfield.'))
write('Widgets/BackdropGlow.xml', leaf('Glow', 'MenuGlow.xml', comment='A soft light behind the title.'))
catalogue.append(('Menu Backdrop', 'Menu\\Backdrop.xml'))
write('Starter.xml', '<!-- Brings the menus up on the main menu once the start-up scene is loaded. -->\n'
      '<Entity Name="Starter">\n    <AIList>\n        <PrefixAIList>\n'
      + ai_node('CAIFrontendStarter', {'sStartDialogID': 'Main', 'bDieOnFinish': 'true'},
                ['MusicStart(pad_world1.ogg,CrossFade)']) +
      '        </PrefixAIList>\n    </AIList>\n</Entity>\n')
catalogue.append(('Menu Starter', 'Menu\\Starter.xml'))

for name, text in WIDGETS.items():
    write('Widgets/' + name, text)

# The catalogue rows of the dialogs and scene pieces, between the markers of AllEntities.xml.
replace_block(os.path.join(ROOT, 'AllEntities.xml'), '    <!-- Menus: written by tools/content/menus.py. -->\n',
              '    <!-- End of the menus. -->\n',
              ''.join('    <Entity Name="%s" FileName="%s"/>\n' % row for row in catalogue), '</AllEntities>')
print('%d files written' % len(write.written))
